/*
 * Builds the panels for cropping, smart fill, free rotation and the pen on top of ToolPanel. The
 * first three mainly lay out controls, while the pen panel also keeps state in m_settings and
 * m_hand. There a button press arrives as command, Choose changes the state, Refresh brings the
 * controls in line with it, and penChanged tells the listeners last, when state and buttons
 * already agree.
 */
#include "editing/ui/edit_panels.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>

namespace qm {

CDlg_Crop::CDlg_Crop(const UiTexts* texts, QWidget* parent) : ToolPanel(QStringLiteral("CDlg_Crop"), texts, parent) {
    AddButton(IdApply, Words{"Tooltip", "DoCrop", "Crop"});
    // Each pair gives a common button the id that this panel uses for it.
    AddCommonButtons({{Common::Reset, IdReset}, {Common::Save, IdSave}, {Common::Cancel, IdCancel}});
    adjustSize();
}

CDlg_AIFill::CDlg_AIFill(const UiTexts* texts, QWidget* parent) : ToolPanel(QStringLiteral("CDlg_AIFill"), texts, parent) {
    AddButton(IdApply, Words{"Setting", "FillHole_fill", "Fill"});
    AddButton(IdEndFill, Words{"Tooltip", "Pen_AI_FillEnd", "End fill"});
    AddButton(IdShowFrame, Words{"Tooltip", "Pen_AI_FillFrame", "Mark a region"});
    AddCommonButtons({{Common::Reset, IdReset}, {Common::Save, IdSave}, {Common::Cancel, IdCancel}});
    adjustSize();
}

CDlg_Rotate::CDlg_Rotate(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_Rotate"), texts, parent), m_step(new QLineEdit(QStringLiteral("1"), this)) {
    AddButton(IdLeft, QStringLiteral("<"));
    m_step->setFixedWidth(60);
    m_step->setAlignment(Qt::AlignCenter);
    Add(m_step, IdStep);
    AddLabel(QStringLiteral("°"));
    AddButton(IdRight, QStringLiteral(">"));
    // The arrows are fixed symbols, so only their tips have to follow the language.
    FollowLanguage([this] {
        Button(IdLeft)->setToolTip(Word("Tooltip", "RotateManual_ToLeft", "Rotate left"));
        Button(IdRight)->setToolTip(Word("Tooltip", "RotateManual_ToRight", "Rotate right"));
    });
    AddCommonButtons({{Common::Save, IdSave}, {Common::Cancel, IdCancel}, {Common::Reset, IdReset}});
    adjustSize();
}

// Gives the step as text, just as it stands in the field; it is "1" until edited.
QString CDlg_Rotate::StepText() const { return m_step->text(); }

CDlg_Pen::CDlg_Pen(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_Pen"), texts, parent), m_width(new QComboBox(this)) {
    AddButton(IdHand, Words{"Tooltip", "Pen_Hand", "Hand"});
    AddButton(IdBrush, Words{"Tooltip", "Pen_Brush", "Brush"});
    AddButton(IdRectangle, Words{"Tooltip", "Pen_Rect", "Rectangle"});
    AddButton(IdEllipse, Words{"Tooltip", "Pen_Elllipse", "Ellipse"});
    for (int width = edit::kMinPenWidth; width <= edit::kMaxPenWidth; ++width)
        m_width->addItem(QString::number(width), width);
    // Widths are added one by one from kMinPenWidth, so a width sits in row width minus minimum.
    // This runs before the signal is connected, so building the panel emits no penChanged.
    m_width->setCurrentIndex(PenSettings::kInitialWidth - edit::kMinPenWidth);
    Add(m_width, IdWidth);
    for (int i = 0; i < int(kPenColours.size()); ++i) {
        const std::uint32_t ref = kPenColours[size_t(i)];
        // The swatches take consecutive ids from IdFirstColour on; Choose subtracts it again to
        // get the colour's index, so no other control may use an id in that range.
        QAbstractButton* swatch = AddButton(IdFirstColour + i, QString());
        swatch->setFixedSize(22, 22);
        // Red is in the lowest byte of the colour, so 0x000000FF would give rgb(255, 0, 0).
        swatch->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid #aaa;")
                                  .arg(ref & 0xFF)
                                  .arg((ref >> 8) & 0xFF)
                                  .arg((ref >> 16) & 0xFF));
    }
    AddButton(IdPicker, Words{"Tooltip", "Pen_ClrPicker", "Pick a colour"});
    AddCommonButtons({{Common::Save, IdSave}, {Common::Reset, IdReset}, {Common::Cancel, IdCancel}});
    // Refresh shows the tool in use with setChecked, which works only on checkable buttons.
    for (int id : {IdHand, IdBrush, IdRectangle, IdEllipse}) Button(id)->setCheckable(true);
    connect(this, &ToolPanel::command, this, [this](int id) { Choose(id); });
    // currentIndexChanged also fires when code changes the row, so a width set that way reaches
    // m_settings too.
    connect(m_width, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_settings.SetWidth(m_width->itemData(index).toInt());
        emit penChanged();
    });
    Refresh();
    adjustSize();
}

// Colours, shapes and the hand change the pen and end in Refresh and penChanged. Other ids, such
// as save or cancel, return early without either. The upper bound of the colour range is
// exclusive: with n colours the last swatch is IdFirstColour + n - 1.
void CDlg_Pen::Choose(int id) {
    if (id >= IdFirstColour && id < IdFirstColour + int(kPenColours.size())) {
        m_settings.ChooseColourButton(id - IdFirstColour);
        // Choosing a colour also puts the hand away, so the pen's shape is in use again.
        m_hand = false;
    } else if (id == IdBrush || id == IdRectangle || id == IdEllipse) {
        m_settings.SetShape(id == IdBrush ? edit::PenShape::Brush
                                          : id == IdRectangle ? edit::PenShape::Rectangle : edit::PenShape::Ellipse);
        m_hand = false;
    } else if (id == IdHand) {
        m_hand = true;
    } else {
        // The press only asks for a colour; the pen stays as it is until ChooseColour is called
        // with the result.
        if (id == IdPicker) emit pickColourRequested();
        return;
    }
    Refresh();
    emit penChanged();
}

void CDlg_Pen::ChooseColour(std::uint32_t colourRef) {
    m_settings.ChooseColour(colourRef);
    m_hand = false;
    Refresh();
    emit penChanged();
}

// A click toggles a checkable button by itself, so all four are set again from the state. A shape
// of 0 stands for the hand, and the others are compared with their PenShape number.
void CDlg_Pen::Refresh() {
    m_width->setVisible(m_settings.WidthShown());
    const int shape = ToolShape();
    Button(IdHand)->setChecked(shape == 0);
    Button(IdBrush)->setChecked(shape == int(edit::PenShape::Brush));
    Button(IdRectangle)->setChecked(shape == int(edit::PenShape::Rectangle));
    Button(IdEllipse)->setChecked(shape == int(edit::PenShape::Ellipse));
}

}  // namespace qm
