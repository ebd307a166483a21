#pragma once

// The four floating panels of the view tools: crop, smart fill, rotate and pen.

#include "editing/ui/tool_panel.h"
#include "pipeline/edit/pen_settings.h"
#include "pipeline/edit/rotate_steps.h"

class QComboBox;
class QLineEdit;

namespace qm {

// Crop (dialog 158).
class CDlg_Crop : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int { IdApply = 1002, IdCancel = 1003, IdSave = 1004, IdReset = 1005 };
    explicit CDlg_Crop(const UiTexts* texts, QWidget* parent = nullptr);
};

// Smart fill (dialog 160).
class CDlg_AIFill : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdApply = 1002, IdCancel = 1003, IdSave = 1004, IdReset = 1005, IdShowFrame = 1007, IdEndFill = 1021,
    };
    explicit CDlg_AIFill(const UiTexts* texts, QWidget* parent = nullptr);
};

// Rotate (dialog 156): a step field and "<" / ">" that turn by it; the panel keeps the
// cumulative angle.
class CDlg_Rotate : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int { IdLeft = 1002, IdRight = 1003, IdSave = 1004, IdCancel = 1005, IdReset = 1006, IdStep = 1010 };
    explicit CDlg_Rotate(const UiTexts* texts, QWidget* parent = nullptr);

    QLineEdit* StepField() const { return m_step; }
    // One press of "<" or ">": the new cumulative angle.
    double Step(bool forward) { return m_steps.Step(StepText(), forward); }
    double Angle() const { return m_steps.Angle(); }
    void ResetAngle() { m_steps.Reset(); }

private:
    QString StepText() const;

    QLineEdit* m_step;
    RotateSteps m_steps;
};

// Pen (dialog 152): shape, brush width, eight colours and the screen colour picker.
class CDlg_Pen : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdFirstColour = 1004,  // 1004...1011: the eight colour buttons
        IdPicker = 1012, IdEllipse = 1013, IdRectangle = 1014, IdBrush = 1015, IdSave = 1016, IdWidth = 1017,
        IdCancel = 1019, IdReset = 1020, IdHand = 1021,
    };
    explicit CDlg_Pen(const UiTexts* texts, QWidget* parent = nullptr);

    const PenSettings& Settings() const { return m_settings; }
    // The shape the view draws: the settings' shape, or 0 while the hand is chosen.
    int ToolShape() const { return m_hand ? 0 : int(m_settings.Shape()); }
    // A colour from the colour picker (COLORREF): also selects the rectangle.
    void ChooseColour(std::uint32_t colourRef);
    QComboBox* WidthCombo() const { return m_width; }

signals:
    // The shape, width or colour changed.
    void penChanged();
    // The colour picker button was pressed.
    void pickColourRequested();

private:
    void Choose(int id);
    void Refresh();

    QComboBox* m_width;
    PenSettings m_settings;
    bool m_hand = false;
};

}  // namespace qm
