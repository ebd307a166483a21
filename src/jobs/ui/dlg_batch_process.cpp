/*
 * Shows the batch buttons and turns a click into a job request. OnButton first checks that a page
 * is ticked, sends print straight to its own callback, and otherwise has askParameters fill a
 * JobRequest for runBatch. The page list and the job are reached through std::function members:
 * the constructor gives the dialogs, messages and printing defaults, while the owner sets the
 * rest. The kButtons table drives creation, captions and layout, with its ids as keys into
 * m_buttons.
 */
#include "jobs/ui/dlg_batch_process.h"

#include <QResizeEvent>

#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/static_label.h"
#include "jobs/runner/job_request.h"
#include "jobs/ui/dlg_batch_params.h"
#include "jobs/ui/dlg_print.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

constexpr int kButtonWidth = 118;
constexpr int kButtonGap = 6;

// The brackets are kept apart from the translated caption, so a translation needs only the word
// itself.
struct ButtonText {
    int id;
    const char* key;
    const char* fallback;
    const char* before;
    const char* after;
};
// The captions read "[Colour mode  Rotate  Crop  Enhance  Print]".
const ButtonText kButtons[] = {
    {CDlg_BatchProcess::IdColour, "BatchProcess_ColorMode", "Colour mode", "[", ""},
    {CDlg_BatchProcess::IdRotate, "BatchProcess_Rotate", "Rotate", "", ""},
    {CDlg_BatchProcess::IdCrop, "BatchProcess_Crop", "Crop", "", ""},
    {CDlg_BatchProcess::IdTone, "BatchProcess_BDQ", "Saturation...", "", ""},
    {CDlg_BatchProcess::IdPrint, "BatchProcess_Print", "Print", "", "]"},
};

}  // namespace

CDlg_BatchProcess::CDlg_BatchProcess(AppModel& model, QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_BatchProcess"), parent, QColor(83, 83, 83)), m_model(model), m_caption(new FStatic(this)) {
    m_caption->SetLabelFont(QStringLiteral("Tahoma"), 11, false);
    m_caption->SetLabelColor(Qt::white);
    m_caption->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const ButtonText& text : kButtons) {
        auto* button = new FButton(this);
        button->setProperty("controlId", text.id);
        button->SetPictureFolder(QStringLiteral("Button"));
        button->SetTextFont(QStringLiteral("Tahoma"), 10, false);
        button->SetTextColor(Qt::white);
        connect(button, &FButton::clicked, this, [this, id = text.id] { OnButton(id); });
        m_buttons[text.id] = button;
    }
    // These are defaults that a caller may replace after construction.
    askParameters = [this](int id, JobRequest& request) { return AskWithDialog(id, request); };
    showMessage = [this](const QString& title, const QString& text) { CDlg_MessageBox::Show(this, text, title, false); };
    printFiles = [this](const QStringList& files) { PrintTickedPages(m_model.texts, files, window()); };
    // Has to follow the button loop, because RefreshTexts uses the result of Button() without a
    // null test.
    RefreshTexts();
}

FButton* CDlg_BatchProcess::Button(int id) const {
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CDlg_BatchProcess::RefreshTexts() {
    PanelWidget::RefreshTexts();
    const UiTexts& texts = m_model.texts;
    m_caption->SetText(texts.TextOr("Setting", "BatchProcess", "Batch processing"));
    for (const ButtonText& text : kButtons)
        Button(text.id)->SetText(QString::fromLatin1(text.before) +
                                 texts.TextOr("Setting", QString::fromLatin1(text.key), QString::fromUtf8(text.fallback)) +
                                 QString::fromLatin1(text.after));
}

void CDlg_BatchProcess::OnButton(int id) {
    if (!Button(id)) return;
    // An unset anyTicked counts as nothing ticked, so the panel does no work before its owner has
    // connected it.
    if (!anyTicked || !anyTicked()) {
        showMessage(m_model.texts.TextOr("MessageBox", "Tooltip", "Tip"),
                    m_model.texts.TextOr("MessageBox", "NoProcessImageSelected", "No page is ticked."));
        return;
    }
    // Print takes no parameters and makes no JobRequest, so it leaves before the dialog step.
    // Without tickedPrintFiles it passes on an empty list.
    if (id == IdPrint) {
        if (printFiles) printFiles(tickedPrintFiles ? tickedPrintFiles() : QStringList());
        return;
    }
    JobRequest request;
    // A cancelled dialog ends here, before anything runs.
    if (!askParameters || !askParameters(id, request)) return;
    if (runBatch) runBatch(request);
    // The mode in the request decides, not the button, so a replaced askParameters that fills in a
    // colour job raises the signal too.
    if (request.WMode == JobModeBatchColour) emit ColourModeApplied(request.JobColourCode);
}

// The request is touched only after OK. JobRequest::Mode replaces it as a whole, so the arguments
// must be set after that assignment or they would be lost.
bool CDlg_BatchProcess::AskWithDialog(int id, JobRequest& request) {
    const UiTexts& texts = m_model.texts;
    switch (id) {
    case IdColour: {
        CDlg_BatchProcess_ClrMode dialog(texts, window());
        if (dialog.exec() != QDialog::Accepted) return false;
        request = JobRequest::Mode(JobModeBatchColour);
        request.JobColourCode = dialog.ColourCode();
        return true;
    }
    case IdRotate: {
        CDlg_BatchProcess_Rotate dialog(texts, window());
        if (dialog.exec() != QDialog::Accepted) return false;
        request = JobRequest::Mode(JobModeBatchRotate);
        request.RotateArg = dialog.Operation();
        return true;
    }
    case IdCrop: {
        CDlg_BatchProcess_Crop dialog(texts, window());
        if (dialog.exec() != QDialog::Accepted) return false;
        request = JobRequest::Mode(JobModeBatchCrop);
        const CropMargins m = dialog.Margins();
        // The receiver gets five plain numbers, so the order matters: the kind first, then left,
        // right, top, bottom.
        request.CropArgs = {dialog.Kind(), m.left, m.right, m.top, m.bottom};
        return true;
    }
    case IdTone: {
        CDlg_BatchProcess_BDQ dialog(texts, window());
        if (dialog.exec() != QDialog::Accepted) return false;
        request = JobRequest::Mode(JobModeBatchAdjust);
        const auto values = dialog.Values();
        // Saturation, contrast, sharpness in bar order, each from -3 to 3.
        request.BdqArgs = {values[0], values[1], values[2]};
        return true;
    }
    // Print has no parameter dialog; like an unknown id it reads as a cancel.
    default: return false;
    }
}

void CDlg_BatchProcess::resizeEvent(QResizeEvent* event) {
    PanelWidget::resizeEvent(event);
    PlaceControls();
}

void CDlg_BatchProcess::PlaceControls() {
    const int w = width(), h = height();
    const int count = int(std::size(kButtons));
    // The single row needs 5 * (118 + 6) + 160 = 780 pixels. At exactly 780 the buttons start at x
    // = 160 and the caption is 140 wide, ending 8 before them.
    if (w >= count * (kButtonWidth + kButtonGap) + 160) {
        // Wide: the caption on the left, the buttons in one row on the right.
        const int buttonHeight = std::min(30, std::max(20, h - 8));
        int x = w - count * (kButtonWidth + kButtonGap);
        m_caption->setGeometry(12, 0, std::max(60, x - 20), h);
        for (const ButtonText& text : kButtons) {
            Button(text.id)->setGeometry(x, (h - buttonHeight) / 2, kButtonWidth, buttonHeight);
            x += kButtonWidth + kButtonGap;
        }
        return;
    }
    // Narrow (the foot of the page-list column): the caption above, three buttons a row.
    constexpr int kCaptionHeight = 22, kPerRow = 3;
    m_caption->setGeometry(8, 0, w - 16, kCaptionHeight);
    // Rounds up, so five buttons take (5 + 2) / 3 = 2 rows.
    const int rows = (count + kPerRow - 1) / kPerRow;
    // Keeps 4 pixels at each side and between buttons: a width of 300 gives 94, with buttons at x
    // = 4, 102 and 200.
    const int buttonWidth = (w - 8 - (kPerRow - 1) * 4) / kPerRow;
    // Shares the height below the caption among the rows: 90 gives (90 - 26) / 2 - 4 = 28. Below
    // 18 the buttons stop shrinking, so a very low panel cuts off the last row.
    const int buttonHeight = std::max(18, std::min(28, (h - kCaptionHeight - 4) / rows - 4));
    for (int i = 0; i < count; ++i)
        Button(kButtons[i].id)->setGeometry(4 + (i % kPerRow) * (buttonWidth + 4),
                                            kCaptionHeight + (i / kPerRow) * (buttonHeight + 4), buttonWidth, buttonHeight);
}

}  // namespace qm
