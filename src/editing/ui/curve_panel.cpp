#include "editing/ui/curve_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace qm {

CDlg_ImgOperator_AlphaBK::CDlg_ImgOperator_AlphaBK(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_ImgOperator_AlphaBK"), texts, parent),
      m_kind(new QComboBox(this)),
      m_removeFinger(new QCheckBox(Word("Setting", "LabelRemoveFinger", "Remove fingers"), this)) {
    m_kind->addItem(Word("ScanOperator", "DoublePage", "Double page"), int(DoublePage));
    m_kind->addItem(Word("ScanOperator", "SinglePage", "Single page"), int(SinglePage));
    Add(m_kind, IdKind);
    AddButton(IdAuto, Word("Tooltip", "Curve_AutoFlat", "Find the curve automatically"));
    AddButton(IdNewCurve, Word("Tooltip", "Curve_New", "New curve"));
    AddButton(IdAddDot, Word("Tooltip", "Curve_AddDot", "Add point"));
    AddButton(IdRemoveDot, Word("Tooltip", "Curve_DelDot", "Remove point"));
    AddButton(IdMoveDot, Word("Tooltip", "Curve_MoveDot", "Move point"));
    AddButton(IdHand, Word("Tooltip", "Pen_Hand", "Hand"));
    AddButton(IdRemoveAll, Word("Tooltip", "Curve_DelAllDot", "Remove all points"));
    Add(m_removeFinger, IdRemoveFinger);
    AddButton(IdFlatten, Word("Tooltip", "Curve_FlatManual", "Flatten along this curve"));
    AddButton(IdCancel, Word("Tooltip", "Curve_BackToVistrel", "Restore the automatic flattening"));
    AddButton(IdClose, Word("AddStemple", "AddStemple_CloseWindow", "Close"));
    for (int id : {IdNewCurve, IdAddDot, IdRemoveDot, IdMoveDot, IdHand}) Button(id)->setCheckable(true);
    connect(m_kind, &QComboBox::activated, this, [this](int index) { emit kindChanged(m_kind->itemData(index).toInt()); });
    adjustSize();
}

void CDlg_ImgOperator_AlphaBK::ShowKind(int pageKind) {
    const QSignalBlocker block(m_kind);
    m_kind->setCurrentIndex(pageKind == 1 ? 1 : 0);
}

int CDlg_ImgOperator_AlphaBK::Kind() const { return m_kind->currentData().toInt(); }

bool CDlg_ImgOperator_AlphaBK::RemoveFinger() const { return m_removeFinger->isChecked(); }

void CDlg_ImgOperator_AlphaBK::HighlightTool(int id) {
    for (int tool : {IdNewCurve, IdAddDot, IdRemoveDot, IdMoveDot, IdHand}) Button(tool)->setChecked(tool == id);
}

}  // namespace qm
