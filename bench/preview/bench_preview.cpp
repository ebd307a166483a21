// The live preview and the still hand-over of the camera window, on the virtual camera
// playing a photo of three sheets on a dark desk (grey preview, multi-document crop
// overlay on). Prints:
//   preview_display_fps      frames drawn per second in the scan view (30 fps camera)
//   frame_cost_ratio         the UI thread's work per drawn frame (rotate, colour form,
//                            overlay, scaling, painting) over one plain Motion-JPEG
//                            decode of the same 1920 x 1080 frame
//   still_to_handover_ratio  take-picture request to the posted 4608 x 3456 still over
//                            one decode of that still's photo
// Run with QT_QPA_PLATFORM=offscreen.
#include "capture/ui/dlg_camera.h"
#include "controls/host/main_window_host.h"
#include "core/texts/language_refresh.h"
#include "library/model/app_model.h"
#include "pipeline/capture/still_handover.h"
#include "imaging/qm/qm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "core/base/memory_policy.h"

using namespace qm;

namespace {

class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        auto* still = dynamic_cast<capture::StillHandoverEvent*>(e);
        if (!still) return QObject::event(e);
        arrivedNs = clock.nsecsElapsed();
        size = still->Image().size();
        ++count;
        still->ReleaseBusy();
        return true;
    }
    QElapsedTimer clock;
    long long arrivedNs = 0;
    QSize size;
    int count = 0;
};

class Host : public MainWindowHost {
public:
    AppModel& Model() override { return model; }
    const ViewState& State() const override { return state; }
    bool SaveModel() override { return true; }
    bool ShowMessage(const QString&, const QString&, bool) override { return false; }
    bool EnsureBookSelected() override { return true; }
    bool EnterScanView() override { return true; }
    void EnterBrowseView() override {}
    void ShowPageTools(bool) override {}
    void ShowColourCode(int) override {}
    void EnableAssist(int) override {}
    void ShowStartScan(bool) override {}
    int ChosenCaptureMode() const override { return 3; }
    BookNode* SelectedTreeNode() const override { return nullptr; }
    void CaptureRequest(int) override {}
    LanguageRefreshList& LanguageRefresh() override { return refresh; }
    QObject* StillReceiver() override { return &receiver; }
    QString SelectedBookFolder() const override { return {}; }
    void SetViewMode(int mode) override { state.viewMode = mode; }
    void LeaveScanView() override {}
    void SetImageMergeFlag(bool) override {}
    bool AppendFileToSelectedBook(const QString&) override { return false; }
    AppModel model;
    ViewState state;
    LanguageRefreshList refresh;
    Receiver receiver;
};

// Three sheets of printed paper on a dark desk.
cv::Mat ThreeSheets(cv::Size size)
{
    cv::Mat desk(size, CV_8UC3, cv::Scalar(38, 34, 30));
    const double s = size.width / 1920.0;
    const cv::Rect sheets[] = {{120, 160, 480, 680}, {720, 120, 500, 700}, {1340, 200, 460, 640}};
    for (const cv::Rect& r0 : sheets) {
        const cv::Rect r(int(r0.x * s), int(r0.y * s), int(r0.width * s), int(r0.height * s));
        desk(r).setTo(cv::Scalar(236, 238, 240));
        for (int y = r.y + int(40 * s); y < r.y + r.height - int(40 * s); y += int(26 * s))
            cv::putText(desk, "Quillmere preview bench text line", {r.x + int(24 * s), y}, cv::FONT_HERSHEY_SIMPLEX,
                        0.55 * s, cv::Scalar(30, 30, 30), std::max(1, int(s)));
    }
    return desk;
}

template <typename Pred>
bool Until(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double MedianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qm::KeepImageBuffersForReuse();
    QTemporaryDir program;
    QTemporaryDir photos;
    QFile::link(QStringLiteral(QM_SOURCE_DIR "/resource"), program.path() + QStringLiteral("/resource"));
    qputenv("QUILLMERE_PROGRAM_DIR", program.path().toUtf8());
    qputenv("QUILLMERE_CAMERA", "virtual");
    qputenv("QUILLMERE_CAMERA_DIR", photos.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // The photo the camera plays, at the full still size.
    const cv::Mat photo = ThreeSheets({4608, 3456});
    const std::string photoPath = photos.path().toStdString() + "/sheets.jpg";
    cv::imwrite(photoPath, photo, {cv::IMWRITE_JPEG_QUALITY, 90});

    QApplication app(argc, argv);
    Host host;
    host.model.settings.OutputImageFormat = QStringLiteral("1");  // grey
    host.model.settings.ImageProcessType = QStringLiteral("2");   // crop overlay on
    host.model.settings.MultiDeskewCrop = QStringLiteral("1");    // several documents
    host.model.settings.ResolutionIndex = QStringLiteral("0");    // still 4608 x 3456, preview 1920 x 1080
    CDlg_Camera camera;
    camera.resize(1100, 700);
    camera.SetHost(&host);
    camera.show();
    camera.StartPreview();
    if (!Until([&] { return camera.FramesDrawn() >= 10; }, 60000)) {
        std::fprintf(stderr, "no frames from the virtual camera\n");
        return 1;
    }
    std::printf("frame %dx%d, overlay %d documents\n", camera.FrameSize().width(), camera.FrameSize().height(),
                camera.OverlayCount());

    // Frames drawn per second over 5 s.
    const long long frames0 = camera.FramesDrawn();
    const long long ui0 = camera.UiFrameNanoseconds();
    QElapsedTimer run;
    run.start();
    Until([&] { return run.elapsed() >= 5000; }, 6000);
    const double seconds = run.nsecsElapsed() / 1e9;
    const long long drawn = camera.FramesDrawn() - frames0;
    const double fps = drawn / seconds;
    const double uiMsPerFrame = (camera.UiFrameNanoseconds() - ui0) / 1e6 / std::max<long long>(1, drawn);

    // The reference: one plain Motion-JPEG decode of the same frame, as the camera's
    // stream delivers it.
    cv::Mat frame1080;
    cv::resize(photo, frame1080, {1920, 1080}, 0, 0, cv::INTER_AREA);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", frame1080, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> pixels(size_t(1920) * 1080 * 3);
    std::vector<double> decodeMs;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        tjDecompress2(tj, jpeg.data(), (unsigned long)jpeg.size(), pixels.data(), 1920, 0, 1080, TJPF_BGR, 0);
        decodeMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double decode1080 = MedianMs(decodeMs);

    // Stills: request to posted still, against one decode of the still's photo.
    std::vector<double> stillMs;
    for (int i = 0; i < 3; ++i) {
        const int before = host.receiver.count;
        host.receiver.clock.start();
        camera.Capture(3);
        if (!Until([&] { return host.receiver.count > before; }, 60000)) {
            std::fprintf(stderr, "no still\n");
            return 1;
        }
        stillMs.push_back(host.receiver.arrivedNs / 1e6);
        // The next request is made from a running preview again, as the operator makes
        // it: the camera is back at the preview size and drawing.
        Until([&] { return !camera.Busy(); }, 5000);
        const long long drawnBefore = camera.FramesDrawn();
        Until([&] { return camera.FramesDrawn() >= drawnBefore + 3; }, 10000);
    }
    std::vector<double> photoDecodeMs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QMIMAGE image = qmLoadImage(photoPath.c_str());
        photoDecodeMs.push_back(t.nsecsElapsed() / 1e6);
        qmReleaseImage(image);
    }
    tjDestroy(tj);

    std::printf("drawn %lld frames in %.2f s; UI %.2f ms per frame; 1080p decode %.2f ms\n", drawn, seconds,
                uiMsPerFrame, decode1080);
    std::printf("still %dx%d: request to hand-over %.1f ms (median of 3); photo decode %.1f ms\n",
                host.receiver.size.width(), host.receiver.size.height(), MedianMs(stillMs), MedianMs(photoDecodeMs));
    std::printf("figure: preview_display_fps %.2f fps\n", fps);
    std::printf("figure: frame_cost_ratio %.3f ratio\n", uiMsPerFrame / decode1080);
    std::printf("figure: still_to_handover_ratio %.3f ratio\n", MedianMs(stillMs) / MedianMs(photoDecodeMs));
    camera.Stop();
    return 0;
}
