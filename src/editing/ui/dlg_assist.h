#pragma once

#include <QHash>

#include "controls/panel_widget.h"

class QAbstractButton;

namespace qm {

class UiTexts;

// The editor's tool bar: one button per editing tool. A press asks the editor to open
// (or close again) the tool on the selected view.
class CDlg_Assist : public PanelWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IdCrop = 1002,
        IdCurve = 1003,
        IdPen = 1004,
        IdRotate = 1005,
        IdClose = 1006,
        IdAIFill = 1007,
        IdTone = 1008,
        IdWatermark = 1009,
        IdFillHole = 1010,
    };

    explicit CDlg_Assist(const UiTexts* texts, QWidget* parent = nullptr);

    QAbstractButton* Control(int id) const { return m_buttons.value(id); }
    // Reads the button texts again (language change).
    void RefreshTexts() override;

signals:
    void toolRequested(int id);

protected:
    // The bar floats over the page: its own background is painted, so the page never
    // shows between the buttons.
    void paintEvent(QPaintEvent* event) override;

private:
    const UiTexts* m_texts;
    QHash<int, QAbstractButton*> m_buttons;
};

}  // namespace qm
