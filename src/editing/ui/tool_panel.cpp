/*
 * Builds the row of controls that the tool panels derive from and turns button clicks into
 * command(id). Add() registers a control under its id, and Button(), Press() and EnableSaveReset()
 * find it again through that map. Texts given as Words are set by callbacks handed to
 * FollowLanguage(), which look the words up through ToolText(). Labels get no id and can't be
 * found through Control().
 */
#include "editing/ui/tool_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/texts/text_table.h"

namespace qm {

QString ToolText(const UiTexts* texts, const char* section, const char* key, const char* fallback) {
    // Fallbacks are UTF-8 because some hold Chinese words; sections and keys are read as Latin-1.
    const QString fallbackText = QString::fromUtf8(fallback);
    if (!texts) return fallbackText;
    return texts->TextOr(QString::fromLatin1(section), QString::fromLatin1(key), fallbackText);
}

ToolPanel::ToolPanel(const QString& className, const UiTexts* texts, QWidget* parent)
    : PanelWidget(className, parent, QColor(40, 40, 44)), m_texts(texts), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(8, 6, 8, 6);
    m_row->setSpacing(6);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QLabel, QCheckBox, QRadioButton { color: rgb(230, 230, 230); }"));
    hide();
}

QAbstractButton* ToolPanel::Button(int id) const { return qobject_cast<QAbstractButton*>(m_controls.value(id)); }

QWidget* ToolPanel::Add(QWidget* control, int id, QBoxLayout* layout) {
    control->setProperty("controlId", id);
    control->setObjectName(QStringLiteral("id%1").arg(id));
    // A second control with the same id would replace the first in the map, so ids must be unique
    // within a panel.
    m_controls.insert(id, control);
    (layout ? layout : m_row)->addWidget(control);
    return control;
}

QAbstractButton* ToolPanel::AddButton(int id, const QString& text, QBoxLayout* layout) {
    auto* button = new QPushButton(text, this);
    button->setFocusPolicy(Qt::NoFocus);
    Add(button, id, layout);
    connect(button, &QPushButton::clicked, this, [this, id] { emit command(id); });
    return button;
}

QAbstractButton* ToolPanel::AddButton(int id, const Words& words, QBoxLayout* layout) {
    QAbstractButton* button = AddButton(id, QString(), layout);
    // The callback copies the pointers in Words, not the characters, so they must point to strings
    // that outlive the panel, such as literals.
    FollowLanguage([this, button, words] { button->setText(Word(words)); });
    return button;
}

QLabel* ToolPanel::AddLabel(const Words& words, QBoxLayout* layout) {
    QLabel* label = AddLabel(QString(), layout);
    FollowLanguage([this, label, words] { label->setText(Word(words)); });
    return label;
}


void ToolPanel::RefreshTexts() {
    PanelWidget::RefreshTexts();
    adjustSize();
}

QLabel* ToolPanel::AddLabel(const QString& text, QBoxLayout* layout) {
    auto* label = new QLabel(text, this);
    (layout ? layout : m_row)->addWidget(label);
    return label;
}

void ToolPanel::AddCommonButtons(std::initializer_list<CommonButton> buttons, QBoxLayout* layout) {
    static constexpr Words kSave{"Tooltip", "Save", "Save"};
    static constexpr Words kReset{"Setting", "DefaultValue", "Reset"};
    static constexpr Words kCancel{"Tooltip", "Cancel", "Cancel"};
    for (const CommonButton& button : buttons) {
        switch (button.role) {
        case Common::Save: AddButton(button.id, kSave, layout); m_saveId = button.id; break;
        case Common::Reset: AddButton(button.id, kReset, layout); m_resetId = button.id; break;
        case Common::Cancel: AddButton(button.id, kCancel, layout); break;
        }
    }
    EnableSaveReset(false);
}

void ToolPanel::EnableSaveReset(bool on) {
    // An id still 0 finds no control unless one was added under 0, so a panel without the pair is
    // left unchanged.
    if (QWidget* save = Control(m_saveId)) save->setEnabled(on);
    if (QWidget* reset = Control(m_resetId)) reset->setEnabled(on);
}

void ToolPanel::Press(int id) {
    // click() emits clicked at once, so command(id) is delivered before this returns; an unknown
    // id or a control that isn't a button does nothing.
    if (QAbstractButton* button = Button(id); button && button->isEnabled()) button->click();
}

}  // namespace qm
