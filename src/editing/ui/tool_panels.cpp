/*
 * Holds the controls of three editing panels and turns operator input into signals and values. The
 * tone panel keeps its state in m_bars and redraws the sliders from it; the watermark panel keeps
 * its state in the controls plus m_colour, from which Style() and Store() read; the hole panel
 * keeps the choice in m_type. A change of tone or style runs Refresh() first and then emits its
 * signal, while loading and resetting block the control signals so that they don't pass for an
 * operator's change. The last class is an empty panel.
 */
#include "editing/ui/tool_panels.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <tuple>

#include "core/base/stored_number.h"
#include "core/settings/app_settings.h"

namespace qm {

// --- saturation, contrast, sharpness

CDlg_SaturationContrastSharpen::CDlg_SaturationContrastSharpen(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_SaturationContrastSharpen"), texts, parent),
      m_keep(new QCheckBox(this)) {
    const std::array<Words, 3> names{{{"Setting", "Saturation", "Saturation"},
                                      {"Setting", "Contrast", "Contrast"},
                                      {"Setting", "Sharpen", "Sharpness"}}};
    for (int i = 0; i < 3; ++i) {
        AddLabel(names[size_t(i)]);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(ToneBars::kMin, ToneBars::kMax);
        slider->setValue(ToneBars::kMiddle);
        slider->setPageStep(1);
        slider->setFixedWidth(110);
        // Slider ids are IdSaturation + i: 1001, 1002 and 1003 match the enum only while its
        // entries stay consecutive. The same i is cast to ToneBars::Bar, so the order of names
        // must follow that enum too.
        Add(slider, IdSaturation + i);
        m_sliders[size_t(i)] = slider;
        m_values[size_t(i)] = AddLabel(QStringLiteral("0"));
        m_values[size_t(i)]->setMinimumWidth(18);
        connect(slider, &QSlider::valueChanged, this, [this, i](int position) { OnMoved(ToneBars::Bar(i), position); });
    }
    Add(m_keep, IdKeep);
    FollowLanguage([this] { m_keep->setText(Word("Setting", "KeepCurValue", "Keep these values")); });
    connect(m_keep, &QCheckBox::toggled, this, &CDlg_SaturationContrastSharpen::keepChanged);
    AddCommonButtons({{Common::Save, IdSave}, {Common::Reset, IdReset}, {Common::Cancel, IdCancel}});
    Refresh();
    adjustSize();
}

void CDlg_SaturationContrastSharpen::OnMoved(ToneBars::Bar bar, int position) {
    m_bars.Set(bar, position);
    Refresh();
    emit toneChanged(m_bars.Value(ToneBars::Saturation), m_bars.Value(ToneBars::Contrast),
                     m_bars.Value(ToneBars::Sharpness));
}

void CDlg_SaturationContrastSharpen::Refresh() {
    for (int i = 0; i < 3; ++i) {
        // setValue() would emit valueChanged, run OnMoved() and send toneChanged for a change that
        // came from m_bars, not from the operator.
        const QSignalBlocker block(m_sliders[size_t(i)]);
        m_sliders[size_t(i)]->setValue(m_bars.Position(ToneBars::Bar(i)));
        m_values[size_t(i)]->setText(QString::number(m_bars.Value(ToneBars::Bar(i))));
    }
    EnableSaveReset(m_bars.SaveResetEnabled());
}

void CDlg_SaturationContrastSharpen::ResetBars() {
    // Refresh() blocks the sliders, so no toneChanged goes out; a caller that shows the toned page
    // has to update it itself.
    m_bars.Reset();
    Refresh();
}

void CDlg_SaturationContrastSharpen::PrepareShow(const AppSettings& settings) {
    const bool keep = settings.KeepVal_SaturationContrastSharpen == QLatin1String("1");
    {
        // Showing the stored choice must not come out as keepChanged, which stands for a new one.
        const QSignalBlocker block(m_keep);
        m_keep->setChecked(keep);
    }
    m_bars.OnShown(keep);
    Refresh();
}

// --- watermark

CDlg_WaterMark::CDlg_WaterMark(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_WaterMark"), texts, parent),
      m_type(new QComboBox(this)),
      m_text(new QLineEdit(this)),
      m_fontSize(new QSpinBox(this)),
      m_angle(new QSpinBox(this)),
      m_alpha(new QSpinBox(this)),
      m_x(new QSpinBox(this)),
      m_y(new QSpinBox(this)) {
    // Two rows: what is drawn, then how it looks and the buttons.
    auto* rows = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);
    // rows was made without a parent; adding it here hands it to the panel's layout, which places
    // the two rows as one item.
    Row()->addLayout(rows);
    AddLabel(Words{"Setting", "WaterMark_Type", "Watermark type"}, first);
    const std::array<std::pair<edit::WatermarkType, Words>, 3> types{{
        {edit::WatermarkType::None, {"Setting", "WaterMark_Type_None", "None"}},
        {edit::WatermarkType::CustomText, {"Setting", "WaterMark_Type_CustomText", "Custom text"}},
        {edit::WatermarkType::Time, {"Setting", "WaterMark_Type_Time", "Date and time"}},
    }};
    // The type travels as item data and the text is filled in by the callback below, which finds
    // the entry by that data and not by its position.
    for (const auto& [type, words] : types) m_type->addItem(QString(), int(type));
    FollowLanguage([this, types] {
        for (const auto& [type, words] : types) m_type->setItemText(m_type->findData(int(type)), Word(words));
    });
    Add(m_type, IdType, first);
    AddLabel(Words{"Setting", "WaterMark_Text", "Watermark text"}, first);
    m_text->setMinimumWidth(180);
    Add(m_text, IdText, first);
    AddLabel(Words{"Setting", "WaterMark_FontSize", "Font size"}, second);
    m_fontSize->setRange(6, 400);
    Add(m_fontSize, IdFontSize, second);
    AddButton(IdColour, Words{"Setting", "WaterMark_FontClr", "Font color"}, second);
    AddLabel(Words{"Setting", "WaterMark_Angle", "Angle"}, second);
    m_angle->setRange(-180, 180);
    Add(m_angle, IdAngle, second);
    AddLabel(Words{"Setting", "WaterMark_alpha", "Opacity"}, second);
    m_alpha->setRange(0, 100);
    m_alpha->setSuffix(QStringLiteral(" %"));
    Add(m_alpha, IdAlpha, second);
    for (auto [box, id, name] : {std::tuple{m_x, int(IdX), "X"}, std::tuple{m_y, int(IdY), "Y"}}) {
        AddLabel(QString::fromLatin1(name), second);
        box->setRange(-50, 50);
        box->setSuffix(QStringLiteral(" %"));
        Add(box, id, second);
        connect(box, &QSpinBox::valueChanged, this, [this] {
            Refresh();
            emit styleChanged();
        });
    }
    AddButton(IdApply, Words{"AddStemple", "AddStemple_AddOk", "Apply"}, second);
    AddButton(IdClose, Words{"AddStemple", "AddStemple_CloseWindow", "Close"}, second);
    const auto changed = [this] {
        Refresh();
        emit styleChanged();
    };
    // These connections must follow the setup: setRange(6, 400) lifts the font size from 0 to 6
    // and emits valueChanged, and adding the first entry selects it. Refresh() at that moment
    // would dereference the Apply button before it is registered.
    connect(m_type, &QComboBox::currentIndexChanged, this, changed);
    connect(m_text, &QLineEdit::textChanged, this, changed);
    connect(m_fontSize, &QSpinBox::valueChanged, this, changed);
    connect(m_angle, &QSpinBox::valueChanged, this, changed);
    connect(m_alpha, &QSpinBox::valueChanged, this, changed);
    connect(this, &ToolPanel::command, this, [this](int id) {
        if (id != IdColour) return;
        // The colour holds red in the lowest byte, then green, then blue: 0xFF8040 is red 0x40,
        // green 0x80, blue 0xFF. Reading it in Qt's RGB order would swap red and blue.
        const QColor chosen = QColorDialog::getColor(
            QColor(int(m_colour & 0xFF), int((m_colour >> 8) & 0xFF), int((m_colour >> 16) & 0xFF)), this);
        // A cancelled dialog returns an invalid colour, and the old one stays.
        if (chosen.isValid())
            SetColour(std::uint32_t(chosen.red()) | (std::uint32_t(chosen.green()) << 8) |
                      (std::uint32_t(chosen.blue()) << 16));
    });
    Refresh();
    adjustSize();
}

void CDlg_WaterMark::SetColour(std::uint32_t colourRef) {
    m_colour = colourRef & 0xFFFFFF;
    Refresh();
    emit styleChanged();
}

void CDlg_WaterMark::Load(const AppSettings& settings) {
    // Blocks the seven controls so that loading doesn't emit styleChanged field by field; the
    // single Refresh() at the end brings Apply and the colour mark up to date.
    const QSignalBlocker b1(m_type), b2(m_text), b3(m_fontSize), b4(m_angle), b5(m_alpha), b6(m_x), b7(m_y);
    const int type = TextToInt(settings.Type);
    // The setting is the entry's position in the list, while Style() reads the entry's data.
    // Reordering or inserting entries would therefore give stored settings another meaning. A
    // position outside the list selects the first entry.
    m_type->setCurrentIndex(type >= 0 && type < m_type->count() ? type : 0);
    m_text->setText(settings.ShowText);
    const int size = TextToInt(settings.FontSize);
    // Zero or less falls back to 60. Other values pass through the spin box, which clamps to
    // 6...400, so 3 becomes 6.
    m_fontSize->setValue(size > 0 ? size : 60);
    m_colour = std::uint32_t(TextToInt(settings.FontColor)) & 0xFFFFFF;
    m_angle->setValue(TextToInt(settings.Angle));
    m_alpha->setValue(TextToInt(settings.Alpha));
    m_x->setValue(TextToInt(settings.x));
    m_y->setValue(TextToInt(settings.y));
    Refresh();
}

void CDlg_WaterMark::Store(AppSettings& settings) const {
    settings.Type = QString::number(m_type->currentIndex());
    settings.ShowText = m_text->text();
    settings.FontSize = QString::number(m_fontSize->value());
    // Written as a decimal number, so pure red, 0xFF, is stored as 255; Load() reads it back the
    // same way.
    settings.FontColor = QString::number(m_colour);
    settings.Angle = QString::number(m_angle->value());
    settings.Alpha = QString::number(m_alpha->value());
    settings.x = QString::number(m_x->value());
    settings.y = QString::number(m_y->value());
}

edit::WatermarkStyle CDlg_WaterMark::Style() const {
    edit::WatermarkStyle style;
    style.type = edit::WatermarkType(m_type->currentData().toInt());
    style.fontSize = m_fontSize->value();
    style.colour = m_colour;
    style.angle = float(m_angle->value());
    style.alpha = m_alpha->value();
    style.text = m_text->text();
    style.x = m_x->value();
    style.y = m_y->value();
    return style;
}

void CDlg_WaterMark::AfterApply() {
    {
        // The block keeps the switch to the first entry from reaching styleChanged; text, size and
        // colour stay for the next mark.
        const QSignalBlocker block(m_type);
        m_type->setCurrentIndex(0);
    }
    Refresh();
    Control(IdApply)->setEnabled(false);
}

void CDlg_WaterMark::Refresh() {
    const auto type = edit::WatermarkType(m_type->currentData().toInt());
    // A typed watermark needs its text; the date and time brings its own.
    const bool drawable = type == edit::WatermarkType::Time ||
                          (type == edit::WatermarkType::CustomText && !m_text->text().isEmpty());
    Control(IdApply)->setEnabled(drawable);
    Button(IdColour)->setStyleSheet(QStringLiteral("border-bottom: 4px solid rgb(%1, %2, %3);")
                                        .arg(m_colour & 0xFF)
                                        .arg((m_colour >> 8) & 0xFF)
                                        .arg((m_colour >> 16) & 0xFF));
}

// --- punched holes

CDlg_FillHole::CDlg_FillHole(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_FillHole"), texts, parent), m_value(new QLineEdit(QStringLiteral("3"), this)) {
    AddButton(IdStandard, Words{"Setting", "FillHole_def", "Standard"})->setCheckable(true);
    AddButton(IdCustom, Words{"Setting", "FillHole_other", "Custom size"})->setCheckable(true);
    m_valueLabel = AddLabel(QString());
    FollowLanguage([this] { m_valueLabel->setText(Word("Setting", "FillHole_banjing", "Radius") + QStringLiteral(" (mm)")); });
    // The validator limits typing to 1...25 but still lets the field be left empty, and Value()
    // then gives 0.
    m_value->setValidator(new QIntValidator(1, 25, m_value));
    m_value->setFixedWidth(50);
    Add(m_value, IdValue);
    AddButton(IdFill, Words{"Setting", "FillHole_fill", "Fill"});
    AddButton(IdClose, Words{"AddStemple", "AddStemple_CloseWindow", "Close"});
    connect(this, &ToolPanel::command, this, [this](int id) {
        if (id == IdStandard) SetProcessType(0);
        else if (id == IdCustom) SetProcessType(1);
    });
    SetProcessType(0);
    adjustSize();
}

void CDlg_FillHole::SetProcessType(int type) {
    m_type = type == 1 ? 1 : 0;
    // A click on a checkable button toggles it before command arrives. Setting both here turns a
    // second click on the chosen button back on, so exactly one stays checked.
    Button(IdStandard)->setChecked(m_type == 0);
    Button(IdCustom)->setChecked(m_type == 1);
    m_valueLabel->setVisible(m_type == 1);
    m_value->setVisible(m_type == 1);
}

int CDlg_FillHole::Value() const { return TextToInt(m_value->text()); }

CDlg_CropParamSetting::CDlg_CropParamSetting(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_CropParamSetting"), parent) {}

}  // namespace qm
