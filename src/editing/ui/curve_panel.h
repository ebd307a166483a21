#pragma once

#include "editing/ui/tool_panel.h"

class QCheckBox;
class QComboBox;

namespace qm {

// The curve correction panel of the source view: the page kind, the dot tools, finding
// the dots automatically and flattening along them.
class CDlg_ImgOperator_AlphaBK : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdNewCurve = 1003, IdAddDot = 1004, IdRemoveDot = 1005, IdMoveDot = 1006, IdFlatten = 1007, IdAuto = 1008,
        IdHand = 1009, IdClose = 1010, IdRemoveAll = 1011, IdCancel = 1012, IdRemoveFinger = 1013, IdKind = 1017,
    };
    // The combo's item data.
    enum Kind : int { DoublePage = 0, SinglePage = 1 };

    explicit CDlg_ImgOperator_AlphaBK(const UiTexts* texts, QWidget* parent = nullptr);

    // Shows the page's kind: single page for kind 1, double page otherwise.
    void ShowKind(int pageKind);
    // The chosen kind's item data (0 double, 1 single).
    int Kind() const;
    bool RemoveFinger() const;
    // Highlights the dot tool button `id` alone (new curve, add, remove, move, hand).
    void HighlightTool(int id);
    QComboBox* KindCombo() const { return m_kind; }

signals:
    // The operator chose another page kind.
    void kindChanged(int kind);

private:
    QComboBox* m_kind;
    QCheckBox* m_removeFinger;
};

}  // namespace qm
