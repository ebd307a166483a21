/*
 * Runs the flattening preview job and shows its result, and lets two pictures be merged into one
 * page. The preview dialog loads the job's left and right files once and applies the threshold to
 * them again for each slider value. The merge dialog keeps both source pictures in memory: a
 * change of layout or gap passes through Rebuild, which caches a scaled picture for paintEvent.
 * Confirm merges again at full size, saves a temporary file and appends it to the selected book.
 */
#include "capture/ui/processing_preview.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "controls/host/main_window_host.h"
#include "core/base/program_folder.h"
#include "core/base/stored_number.h"
#include "imaging/engine/vistrel.h"
#include "imaging/qm/qm.h"
#include "jobs/runner/job_request.h"
#include "jobs/ui/dlg_waitting.h"
#include "library/model/app_model.h"
#include "pipeline/capture/preview_render.h"

namespace qm {
namespace {

cv::Mat LoadPicture(const QString& file)
{
    cv::Mat picture;
    if (QMIMAGE image = qmLoadImage(file)) {
        // Assigning a matrix copies its header and shares the counted pixels, so it has to happen
        // before the image handle is released. A file that cannot be loaded leaves the matrix
        // empty, which the callers test for.
        picture = image->mat;
        qmReleaseImage(image);
    }
    return picture;
}

// Keeps the aspect ratio: a 2000 x 1000 picture in a 900 x 567 box becomes 900 x 450. An empty
// picture or box gives a null image.
QImage Fitted(const cv::Mat& picture, QSize box)
{
    if (picture.empty() || box.isEmpty()) return {};
    return capture::ToQImage(picture).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

FlatPreviewSetup ProcessingPreviewSetup(const AppModel& model)
{
    const AppSettings& s = model.settings;
    FlatPreviewSetup setup;
    setup.options.removeFinger = s.RemoveFingerOn();
    setup.options.split = TextToInt(s.ImageProcessType) == 0;
    setup.options.bwThreshold = TextToInt(s.Threshold_FlatToBlackWhite);
    // Only a stored 2 selects order 2; every other value, such as 0 or 3, becomes 1.
    setup.options.pageOrder = TextToInt(s.ImageXuLie) == 2 ? 2 : 1;
    setup.options.removeEdge = TextToInt(s.RemoveEdge) > 0;
    setup.scalePercent = 50;
    setup.successText = model.texts.Text(QStringLiteral("WaittingDlg"), QStringLiteral("Success"));
    setup.failText = model.texts.Text(QStringLiteral("WaittingDlg"), QStringLiteral("Fail"));
    return setup;
}

// Blocks in the modal wait window until it closes. The optional prepare hook runs after the job
// request is set and before the window opens, so it can still adjust the window.
bool RunProcessingPreviewJob(QWidget* parent, MainWindowHost* host, const QString& source, const QString& left,
                             const QString& right, const std::function<void(CDlg_Waitting&)>& prepare)
{
    AppModel& model = host->Model();
    const FlatPreviewSetup setup = ProcessingPreviewSetup(model);
    CDlg_Waitting wait(model.texts, model.settings.LanguageMode, parent);
    wait.SetJobRequest(FlatPreviewRequest(source, left, right, setup.options.split, setup.options.removeFinger));
    if (prepare) prepare(wait);
    wait.exec();
    // The reported result alone is not enough: the left file must exist too. The right file is not
    // tested, and the preview dialog accepts a right picture that is empty.
    return wait.JobResult() == JobSucceeded && QFile::exists(left);
}

CDlg_FlatPreview::CDlg_FlatPreview(const QString& left, const QString& right, QWidget* parent)
    : QDialog(parent), m_left(LoadPicture(left)), m_right(LoadPicture(right))
{
    setObjectName(QStringLiteral("CDlg_FlatPreview"));
    resize(900, 640);
    auto* layout = new QVBoxLayout(this);
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setMinimumSize(600, 480);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(1, 100);
    m_slider->setValue(50);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_slider);
    layout->addWidget(ok);
    connect(m_slider, &QSlider::valueChanged, this, &CDlg_FlatPreview::SetThreshold);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The slider got its value of 50 before its signal was connected, so the first picture has to
    // be produced by a direct call.
    SetThreshold(m_slider->value());
}

// Starts from the loaded pictures on each call and writes to local ones, so moving the slider back
// and forth does not add up. With no right picture the left one is shown alone; otherwise they are
// joined with a gap of 20.
void CDlg_FlatPreview::SetThreshold(int value)
{
    cv::Mat left, right;
    if (!m_left.empty()) Vistrel_Threshold_DelBack(m_left, left, value);
    if (!m_right.empty()) Vistrel_Threshold_DelBack(m_right, right, value);
    const cv::Mat pair = right.empty() ? left : capture::MergeImages(left, right, capture::MergeLayout::SideBySide, 20);
    m_view->setPixmap(QPixmap::fromImage(Fitted(pair, m_view->size())));
}

void ShowFlatPreviewWindow(QWidget* parent, MainWindowHost*, const QString&, const QString& left, const QString& right)
{
    CDlg_FlatPreview dialog(left, right, parent);
    dialog.exec();
}

CDlg_ImageMerge::CDlg_ImageMerge(MainWindowHost* host, const QString& first, const QString& second, QWidget* parent)
    : QDialog(parent), m_host(host), m_first(LoadPicture(first)), m_second(LoadPicture(second))
{
    setObjectName(QStringLiteral("CDlg_ImageMerge"));
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    // The top margin of 44, together with the stretch below it, pushes the controls to the bottom
    // and leaves the middle free for the picture that paintEvent draws.
    layout->setContentsMargins(8, 44, 8, 8);
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    auto* side = new QPushButton(QStringLiteral("||"), this);
    side->setObjectName(QStringLiteral("1002"));
    auto* stacked = new QPushButton(QStringLiteral("="), this);
    stacked->setObjectName(QStringLiteral("1003"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("1052"));
    m_slider->setRange(0, capture::kMaxMergeGap);
    auto* confirm = new QPushButton(QStringLiteral("OK"), this);
    confirm->setObjectName(QStringLiteral("1005"));
    row->addWidget(side);
    row->addWidget(stacked);
    row->addWidget(m_slider, 1);
    row->addWidget(confirm);
    layout->addLayout(row);
    connect(side, &QPushButton::clicked, this, [this] { SetLayout(capture::MergeLayout::SideBySide); });
    connect(stacked, &QPushButton::clicked, this, [this] { SetLayout(capture::MergeLayout::Stacked); });
    connect(m_slider, &QSlider::valueChanged, this, &CDlg_ImageMerge::SetGap);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // The dialog closes only after a successful append; otherwise it stays open with the
        // chosen layout and gap.
        if (Confirm()) accept();
    });
    Rebuild();
}

void CDlg_ImageMerge::SetLayout(capture::MergeLayout layout)
{
    m_layout = layout;
    Rebuild();
}

void CDlg_ImageMerge::SetGap(int gap)
{
    m_gap = gap;
    Rebuild();
}

cv::Mat CDlg_ImageMerge::Merged() const
{
    return capture::MergeImages(m_first, m_second, m_layout, m_gap);
}

// Does the merging and scaling once per change, so that a repaint only draws the cached picture. A
// 900 x 700 window leaves an area of 900 x 567; the lower limit of 1 keeps the height positive in
// a very small window.
void CDlg_ImageMerge::Rebuild()
{
    // The preview area is the client area less 44 pixels at the top and 89 at the bottom.
    const QSize area(width(), std::max(1, height() - 44 - 89));
    m_preview = Fitted(Merged(), area);
    update();
}

void CDlg_ImageMerge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(70, 70, 70));
    // Must match the area used in Rebuild, since the cached picture is centred here without being
    // scaled again.
    const QRect area(0, 44, width(), std::max(1, height() - 44 - 89));
    if (!m_preview.isNull()) {
        QRect target(QPoint(0, 0), m_preview.size());
        target.moveCenter(area.center());
        p.drawImage(target, m_preview);
    }
}

// Returns true only when the page was appended. The book is checked first, so nothing is merged or
// written to disk when none is selected.
bool CDlg_ImageMerge::Confirm()
{
    if (!m_host->EnsureBookSelected()) return false;
    // Merged again from the source pictures, because the cached preview is reduced to window size.
    const cv::Mat merged = Merged();
    if (merged.empty()) return false;
    const QString file = TempFolder() + QStringLiteral("ImageMerge_%1.jpg")
                                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    const AppSettings& s = m_host->Model().settings;
    QMIMAGE image = qmImageFromMat(merged, TextToInt(s.DPIX), TextToInt(s.DPIY));
    // A null image ends the expression before the save, and a failed save in turn skips the append
    // below.
    const bool saved = image && qmSaveImage(image, file.toUtf8().constData(), 95) == QM_OK;
    qmReleaseImage(image);
    const bool appended = saved && m_host->AppendFileToSelectedBook(file);
    // Runs whether or not the append worked, so no temporary file stays behind. The host must
    // therefore be finished with the file when its append call returns.
    QFile::remove(file);
    return appended;
}

void ShowImageMergeWindow(QWidget* parent, MainWindowHost* host, const QString& first, const QString& second)
{
    CDlg_ImageMerge dialog(host, first, second, parent);
    dialog.exec();
}

}  // namespace qm
