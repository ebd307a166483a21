#pragma once

// The page editor's side panels: saturation / contrast / sharpness, watermark and
// punched-hole fill. Each reports the operator's choices; the editor applies them.

#include <array>

#include "controls/panel_widget.h"
#include "editing/ui/tool_panel.h"
#include "imaging/edit/watermark.h"
#include "pipeline/edit/tone_bars.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace qm {

struct AppSettings;

class CDlg_SaturationContrastSharpen : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdSaturation = 1001, IdContrast = 1002, IdSharpness = 1003, IdKeep = 1004, IdSave = 1005, IdReset = 1006,
        IdCancel = 1007,
    };
    explicit CDlg_SaturationContrastSharpen(const UiTexts* texts, QWidget* parent = nullptr);

    QSlider* Bar(ToneBars::Bar bar) const { return m_sliders[size_t(bar)]; }
    const ToneBars& Bars() const { return m_bars; }
    QCheckBox* KeepBox() const { return m_keep; }
    // The panel is shown again: without "keep values" the bars go back to the middle.
    // The settings' KeepVal_SaturationContrastSharpen gives the box.
    void PrepareShow(const AppSettings& settings);
    // All bars to the middle (reset and after a save).
    void ResetBars();

signals:
    // Saturation, contrast and sharpness, each -3...3.
    void toneChanged(int saturation, int contrast, int sharpness);
    void keepChanged(bool keep);

private:
    void OnMoved(ToneBars::Bar bar, int position);
    void Refresh();

    ToneBars m_bars;
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_values{};
    QCheckBox* m_keep;
};

class CDlg_WaterMark : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdType = 1001, IdText = 1002, IdFontSize = 1003, IdColour = 1004, IdAngle = 1005, IdAlpha = 1006,
        IdApply = 1007, IdClose = 1008, IdX = 1009, IdY = 1010,
    };
    explicit CDlg_WaterMark(const UiTexts* texts, QWidget* parent = nullptr);

    // Fills the controls from the WaterMark settings.
    void Load(const AppSettings& settings);
    // Writes the controls to the WaterMark settings.
    void Store(AppSettings& settings) const;
    // The style the controls describe (the time of a Time watermark is filled in when drawn).
    edit::WatermarkStyle Style() const;
    // After an applied watermark: type back to its first entry, apply off.
    void AfterApply();
    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* TextField() const { return m_text; }
    void SetColour(std::uint32_t colourRef);

signals:
    void styleChanged();

private:
    void Refresh();

    QComboBox* m_type;
    QLineEdit* m_text;
    QSpinBox* m_fontSize;
    QSpinBox* m_angle;
    QSpinBox* m_alpha;
    QSpinBox* m_x;  // the mark's place: offset from the page's centre in percent
    QSpinBox* m_y;
    std::uint32_t m_colour = 0xFF;
};

class CDlg_FillHole : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int { IdStandard = 1001, IdCustom = 1002, IdValue = 1003, IdFill = 1004, IdClose = 1005 };
    explicit CDlg_FillHole(const UiTexts* texts, QWidget* parent = nullptr);

    // 0 standard holes, 1 holes of the typed radius.
    int ProcessType() const { return m_type; }
    void SetProcessType(int type);
    // The typed radius in millimetres; 0 for no number.
    int Value() const;
    QLineEdit* ValueField() const { return m_value; }

private:
    int m_type = 0;
    QLabel* m_valueLabel;
    QLineEdit* m_value;
};

// The crop margins of the batch panel (not built yet).
class CDlg_CropParamSetting : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_CropParamSetting(QWidget* parent = nullptr);
};

}  // namespace qm
