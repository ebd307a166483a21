/*
 * Fills a ToolPanel with a page-kind combo, a finger check box and buttons, each under its
 * ControlId. The operator's choice of kind leaves as kindChanged, while ShowKind sets the combo
 * from outside without a signal. HighlightTool makes the five tool buttons exclusive by setting
 * all of them on each call.
 */
#include "editing/ui/curve_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace qm {

CDlg_ImgOperator_AlphaBK::CDlg_ImgOperator_AlphaBK(const UiTexts* texts, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_ImgOperator_AlphaBK"), texts, parent),
      m_kind(new QComboBox(this)),
      m_removeFinger(new QCheckBox(this)) {
    // The items start without text and are known by their data; the FollowLanguage callback below
    // finds them by that data and sets the words.
    m_kind->addItem(QString(), int(DoublePage));
    m_kind->addItem(QString(), int(SinglePage));
    Add(m_kind, IdKind);
    AddButton(IdAuto, Words{"Tooltip", "Curve_AutoFlat", "Find the curve automatically"});
    AddButton(IdNewCurve, Words{"Tooltip", "Curve_New", "New curve"});
    AddButton(IdAddDot, Words{"Tooltip", "Curve_AddDot", "Add point"});
    AddButton(IdRemoveDot, Words{"Tooltip", "Curve_DelDot", "Remove point"});
    AddButton(IdMoveDot, Words{"Tooltip", "Curve_MoveDot", "Move point"});
    AddButton(IdHand, Words{"Tooltip", "Pen_Hand", "Hand"});
    AddButton(IdRemoveAll, Words{"Tooltip", "Curve_DelAllDot", "Remove all points"});
    Add(m_removeFinger, IdRemoveFinger);
    FollowLanguage([this] {
        m_kind->setItemText(m_kind->findData(int(DoublePage)), Word("ScanOperator", "DoublePage", "Double page"));
        m_kind->setItemText(m_kind->findData(int(SinglePage)), Word("ScanOperator", "SinglePage", "Single page"));
        m_removeFinger->setText(Word("Setting", "LabelRemoveFinger", "Remove fingers"));
    });
    AddButton(IdFlatten, Words{"Tooltip", "Curve_FlatManual", "Flatten along this curve"});
    AddButton(IdCancel, Words{"Tooltip", "Curve_BackToVistrel", "Restore the automatic flattening"});
    AddButton(IdClose, Words{"AddStemple", "AddStemple_CloseWindow", "Close"});
    // setChecked has no effect on a button that is not checkable, so HighlightTool depends on
    // this.
    for (int id : {IdNewCurve, IdAddDot, IdRemoveDot, IdMoveDot, IdHand}) Button(id)->setCheckable(true);
    // activated comes from the operator's choice, not from setCurrentIndex, and also when the
    // current item is chosen again.
    connect(m_kind, &QComboBox::activated, this, [this](int index) { emit kindChanged(m_kind->itemData(index).toInt()); });
    adjustSize();
}

void CDlg_ImgOperator_AlphaBK::ShowKind(int pageKind) {
    const QSignalBlocker block(m_kind);
    // The rows match the item data because double page was added first. Values other than 1 show
    // row 0.
    m_kind->setCurrentIndex(pageKind == 1 ? 1 : 0);
}

int CDlg_ImgOperator_AlphaBK::Kind() const { return m_kind->currentData().toInt(); }

bool CDlg_ImgOperator_AlphaBK::RemoveFinger() const { return m_removeFinger->isChecked(); }

void CDlg_ImgOperator_AlphaBK::HighlightTool(int id) {
    // An id outside the five, such as IdFlatten, unchecks them all.
    for (int tool : {IdNewCurve, IdAddDot, IdRemoveDot, IdMoveDot, IdHand}) Button(tool)->setChecked(tool == id);
}

}  // namespace qm
