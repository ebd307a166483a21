/*
 * Builds the tool bar from one table: the constructor makes a button per row of kButtons, and
 * RefreshTexts walks the same rows to set the words. A press only emits toolRequested with the
 * row's id; what opens or closes is up to the receiver. A new tool needs an id in ControlId and a
 * row here.
 */
#include "editing/ui/dlg_assist.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "editing/ui/tool_panel.h"

namespace qm {
namespace {

struct AssistButton {
    int id;
    const char* section;
    const char* key;
    const char* fallback;
};

// In the tool bar's order.
const AssistButton kButtons[] = {
    {CDlg_Assist::IdAIFill, "Tooltip", "Pen_AI_Fill", "Smart fill"},
    {CDlg_Assist::IdCrop, "Tooltip", "Crop", "Crop"},
    {CDlg_Assist::IdRotate, "Tooltip", "RotateManual", "Free rotation"},
    {CDlg_Assist::IdPen, "Tooltip", "Pen", "Pen"},
    {CDlg_Assist::IdCurve, "Tooltip", "Curve", "Curve correction"},
    {CDlg_Assist::IdTone, "Tooltip", "SaturationContrastSharpen", "Saturation, contrast, sharpness"},
    {CDlg_Assist::IdWatermark, "Tooltip", "WaterMark", "Watermark"},
    {CDlg_Assist::IdFillHole, "Tooltip", "FillHole", "Fill punch holes"},
    {CDlg_Assist::IdClose, "Tooltip", "CloseDlg", "Close"},
};

}  // namespace

// The texts are kept as a plain pointer and read again on each RefreshTexts, so the table must
// outlive the bar.
CDlg_Assist::CDlg_Assist(const UiTexts* texts, QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_Assist"), parent, QColor(40, 40, 44)), m_texts(texts) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    setAutoFillBackground(true);
    for (const AssistButton& entry : kButtons) {
        auto* button = new QPushButton(this);
        // A press leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("controlId", entry.id);
        button->setObjectName(QStringLiteral("id%1").arg(entry.id));
        row->addWidget(button);
        m_buttons.insert(entry.id, button);
        connect(button, &QPushButton::clicked, this, [this, id = entry.id] { emit toolRequested(id); });
    }
    // Must follow the loop, because RefreshTexts looks up a button for every row and uses it
    // without a null test.
    RefreshTexts();
}

void CDlg_Assist::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

void CDlg_Assist::RefreshTexts() {
    PanelWidget::RefreshTexts();
    for (const AssistButton& entry : kButtons) {
        QAbstractButton* button = m_buttons.value(entry.id);
        const QString text = ToolText(m_texts, entry.section, entry.key, entry.fallback);
        button->setText(text);
        button->setToolTip(text);
    }
    // The new words can change the button widths, so the bar is fitted to them again.
    adjustSize();
}

}  // namespace qm
