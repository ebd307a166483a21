/*
 * Shows a modal dialog with one widget for each control the camera lists. Every change goes
 * through apply() straight to the device, and refreshStates() then reads the list again to enable
 * or disable widgets. There is nothing to confirm or undo, so closing only ends the dialog.
 * widgets_ links control ids to widgets and must hold an entry for each control built.
 */
#include "imaging/qm/ui/camera_property_dialog.h"

#include "imaging/qm/device_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

CameraPropertyDialog::CameraPropertyDialog(QMDEVICE device, QWidget* parent) : QDialog(parent), device_(device)
{
    char name[128] = "";
    qmGetDevFriendlyName(device_, name, sizeof name);
    setWindowTitle(tr("%1 Properties").arg(QString::fromUtf8(name)));
    build();
}

void CameraPropertyDialog::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto controls = qm::detail::listDeviceControls(device_);
    if (controls.empty())
        form->addRow(new QLabel(tr("This camera has no adjustable controls.")));
    for (const auto& c : controls) {
        const QString label = QString::fromStdString(c.name);
        const uint32_t id = c.id;
        switch (c.kind) {
        case qm::detail::ControlInfo::Kind::Boolean: {
            auto* box = new QCheckBox(label);
            // Set before the signal is connected, so that building the dialog does not write to
            // the device. The slider below keeps the same order.
            box->setChecked(c.value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { apply(id, on ? 1 : 0); });
            form->addRow(box);
            widgets_[id] = box;
            break;
        }
        case qm::detail::ControlInfo::Kind::Menu: {
            auto* combo = new QComboBox;
            for (const auto& [value, text] : c.menu)
                combo->addItem(QString::fromStdString(text), value);
            // A value missing from the menu gives index -1, which leaves the box without a
            // selection.
            combo->setCurrentIndex(combo->findData(c.value));
            // activated fires only on a user's choice. The device value travels as item data
            // because it can differ from the row: with values 1 and 3, the second row has index 1
            // but sends 3.
            connect(combo, &QComboBox::activated, this,
                    [this, id, combo](int index) { apply(id, combo->itemData(index).toInt()); });
            form->addRow(label, combo);
            widgets_[id] = combo;
            break;
        }
        case qm::detail::ControlInfo::Kind::Integer: {
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal);
            // The range comes before the value, which the slider would otherwise clamp to its
            // initial 0 to 99.
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            // A tenth of the range, but at least one step: 0 to 255 gives 25, while 0 to 5 with
            // step 1 gives 1 instead of 0.
            slider->setPageStep(std::max(c.step, (c.maximum - c.minimum) / 10));
            slider->setValue(c.value);
            slider->setMinimumWidth(220);
            auto* value = new QLabel(QString::number(c.value));
            value->setMinimumWidth(48);
            rowLayout->addWidget(slider);
            rowLayout->addWidget(value);
            connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
                value->setText(QString::number(v));
                apply(id, v);
            });
            form->addRow(label, row);
            widgets_[id] = slider;
            break;
        }
        }
        // A new control kind must store its widget before this point; operator[] would otherwise
        // insert a null pointer that is used here.
        widgets_[id]->setEnabled(!c.readOnly);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CameraPropertyDialog::apply(uint32_t id, int value)
{
    qm::detail::setDeviceControl(device_, id, value);
    refreshStates();
}

void CameraPropertyDialog::refreshStates()
{
    // Switching an automatic mode makes other controls usable or not.
    for (const auto& c : qm::detail::listDeviceControls(device_))
        if (auto it = widgets_.find(c.id); it != widgets_.end())
            it->second->setEnabled(!c.readOnly);
}

QWidget* CameraPropertyDialog::controlWidget(uint32_t id) const
{
    const auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

int qmShowProperty(QMDEVICE device, QWidget* parent)
{
    // An empty list alone is no error, since a camera without controls still gets the dialog with
    // its note; a negative subtype as well marks the device as invalid.
    if (!qm::detail::listDeviceControls(device).size() && qmGetSubtype(device) < 0)
        return QM_ERR_ARGUMENT;
    CameraPropertyDialog dialog(device, parent);
    // Blocks in its own event loop until the dialog is closed.
    dialog.exec();
    return QM_OK;
}
