/*
 * Runs the live camera view: it finds cameras, draws their frames, handles zoom, pan and the
 * draggable boxes, and takes stills. Frames and stills arrive on the device library's threads and
 * cross to the Qt thread through m_mailbox, posted events or queued calls, so widgets are touched
 * on the Qt thread only. Capture either arms the next drawn frame or asks the device for a
 * picture; both ways lead to PostStill or, on failure, to FailCapture. m_busy admits one still at
 * a time and stays taken until the receiver lets that still go. Slow device work runs on m_worker,
 * which must be joined before a device is released or another worker starts.
 */
#include "capture/ui/dlg_camera.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

#include <chrono>

#include "controls/host/main_window_host.h"
#include "core/base/stored_number.h"
#include "imaging/log/qm_log.h"
#include "library/model/app_model.h"
#include "library/paths/book_folders.h"
#include "pipeline/capture/preview_render.h"
#include "pipeline/deskew/document_detector.h"

namespace qm {
namespace {

using namespace capture;

// Used both as the panel's background and as the fill behind the frame, so the border around a
// letterboxed picture matches the empty panel.
const QColor kSearchGrey(70, 70, 70);
constexpr int kTimerMs = 500;
// Counted in ticks of kTimerMs. The timer runs freely, so the first tick may come at once: three
// ticks keep the label up for 1 to 1.5 seconds.
constexpr int kZoomLabelTicks = 3;
// The crop detection runs on a copy at most this wide.
constexpr int kDetectWidth = 640;
constexpr int kDetectEvery = 3;

// The message the library's device callback posts to the camera window.
class DeviceChangeEvent : public QEvent {
public:
    DeviceChangeEvent(int index, int state)
        : QEvent(static_cast<QEvent::Type>(MsgDeviceChange)), index(index), state(state) {}
    const int index;
    const int state;
};

// Types 0 and 1 count as book pages, the only ones for which TakeStillFromDevice takes a laser
// picture. The crop outline in DrawPendingFrame belongs to type 2, so the two never apply
// together.
bool ProcessTypeIsBook(const AppSettings& s)
{
    const int type = TextToInt(s.ImageProcessType);
    return type == 0 || type == 1;
}

}  // namespace

// Carries the outcome of one still request from the device's thread to DeviceStillDone. An empty
// `still` means failure, with the reason in `error`.
struct CDlg_Camera::DeviceStillResult {
    cv::Mat still;
    QString error;
    int captureMode = 3;
    // Counts from 0; DeviceStillDone gives up after attempt 2.
    int attempt = 0;
    QMDEVICE device = 0;  // the camera asked
};

// The user data of one qmRequestStill call. It is allocated in RequestDeviceStill and deleted by
// StillCallback, or by RequestDeviceStill itself when the request is refused.
struct CDlg_Camera::StillRequest {
    CDlg_Camera* camera;
    int captureMode;
    int attempt;
    QMDEVICE device;
};

CDlg_Camera::CDlg_Camera(QWidget* parent)
    : PanelWidget(QStringLiteral("CDlg_Camera"), parent, kSearchGrey), m_busy(std::make_shared<StillBusyFlag>())
{
    // Move events are needed without a pressed button too, because mouseMoveEvent changes the
    // cursor over the tracker's handles.
    setMouseTracking(true);
    m_view.SetWindowSize(size());
    m_timer = startTimer(kTimerMs);
    if (qmVideoCapInit() == QM_OK) m_recorder = qmCreatVideoCap();
}

CDlg_Camera::~CDlg_Camera()
{
    // Cameras, worker and page-turn scanner are shut down first, so nothing of theirs still runs
    // while the recorder and the members are destroyed.
    Stop();
    if (m_recorder) {
        qmVideoCapStop(m_recorder);
        qmDestroyVideoCap(m_recorder);
        m_recorder = nullptr;
    }
}

// Before a camera has been taken into use, the library's own device count decides.
bool CDlg_Camera::HasOpenCamera() const
{
    return m_device != 0 || qmGetDevCount(QM_DEVICE_VIDEO) > 0;
}

void CDlg_Camera::SetHost(MainWindowHost* host)
{
    m_host = host;
    LoadTracker();
}

// ---- Devices ---------------------------------------------------------------------------

void CDlg_Camera::DeviceCallback(int kind, int index, int state, void* user)
{
    if (kind != QM_DEVICE_VIDEO) return;
    QCoreApplication::postEvent(static_cast<CDlg_Camera*>(user), new DeviceChangeEvent(index, state));
}

// Resumes a paused view and, the first time, starts device discovery. Without a host nothing is
// discovered, because StartDevicePreview needs the host's settings; SetHost therefore has to come
// first. Further calls only lift the pause until Stop ends the discovery.
void CDlg_Camera::StartPreview()
{
    m_viewPaused = false;
    m_dropFrames = false;
    if (!m_discovering && m_host) {
        m_discovering = true;
        qmInitDevs(&CDlg_Camera::DeviceCallback, this);
    }
}

// The stream keeps running; OnFrame merely drops its frames, so StartPreview can resume at once.
void CDlg_Camera::PausePreview()
{
    m_viewPaused = true;
}

// The order matters: the scanner ends before its frame source, discovery ends so that no new
// camera is reported, and the worker is joined while its device handle is still valid. Only then
// are the devices stopped and released. A later StartPreview discovers them afresh.
void CDlg_Camera::Stop()
{
    StopPageTurnDetection();
    m_scanner.reset();
    if (m_discovering) {
        qmUninitDevs();
        m_discovering = false;
    }
    // The worker hands its results back by queued calls and never waits for this thread, so
    // joining it here cannot deadlock.
    JoinWorker();
    m_framesPaused = true;
    for (QMDEVICE d : m_devices) {
        qmStopPreview(d);
        qmReleaseDevice(d);
    }
    m_devices.clear();
    m_device = 0;
    m_mailbox.Clear();
}

// Blocks until the worker has ended, and does nothing when there is none. It also clears
// m_workerBusy, so a caller about to start a worker that others must respect sets the flag again
// afterwards.
void CDlg_Camera::JoinWorker()
{
    if (m_worker.joinable()) m_worker.join();
    m_workerBusy = false;
}

bool CDlg_Camera::event(QEvent* e)
{
    if (static_cast<int>(e->type()) == MsgDeviceChange) {
        // The type number alone does not prove the class, so the cast is checked; an event of
        // another class is swallowed without effect.
        if (auto* change = dynamic_cast<DeviceChangeEvent*>(e)) {
            if (change->state == QM_DEVICE_ARRIVED) OnDeviceArrived(change->index);
            else if (change->state == QM_DEVICE_REMOVED) OnDeviceRemoved(change->index);
        }
        return true;
    }
    if (static_cast<int>(e->type()) == MsgRestartPreview) {
        RestartPreview();
        return true;
    }
    return PanelWidget::event(e);
}

void CDlg_Camera::OnDeviceArrived(int index)
{
    const QMDEVICE device = qmCreateDevice(QM_DEVICE_VIDEO, index);
    if (!device) {
        qmWriteInfo(2, "(%s) camera %d could not be opened: %s", "CDlg_Camera::OnDeviceArrived", index, qmGetLastError());
        return;
    }
    // The position is clamped to the list: index 5 with one camera listed goes to position 1, and
    // a negative index to 0. OnDeviceRemoved finds the handle by the same position.
    m_devices.insert(m_devices.begin() + std::min<size_t>(size_t(std::max(0, index)), m_devices.size()), device);
    if (m_device) return;  // only the first camera is used
    m_device = device;
    char name[128] = {};
    qmGetDevDisplayName(device, name, sizeof name);
    const UsbIds ids = ParseUsbIds(QString::fromUtf8(name));
    m_model = InstalledCameraModels().Lookup(ids.vendorId, ids.productId);
    if (IsVirtualCamera(ids) && VirtualCameraLaserRequested()) m_model.laser = true;
    // The widths are listed for format 1 only; ChooseStreamFormat weighs them with the camera's
    // group and subtype to pick the format used for every later start.
    std::vector<int> widths;
    for (int i = 0, n = qmGetResolutionCountEx(device, 1); i < n; ++i) widths.push_back(qmGetResolutionWidthEx(device, 1, i));
    m_format = ChooseStreamFormat(m_model.group, qmGetSubtype(device), widths);
    // The frame numbers at which OnFrame switches autofocus on and then locks it. They are set
    // before the stream starts, because OnFrame reads them on the library's thread.
    const FocusPulse pulse = FocusPulseOf(m_model.group);
    m_focusAutoFrame = pulse.autoOnFrame;
    m_focusLockFrame = pulse.lockFrame;
    qmWriteInfo(2, "(%s) camera %s:%s group %d%s", "CDlg_Camera::OnDeviceArrived", qPrintable(ids.vendorId),
                qPrintable(ids.productId), m_model.group, m_model.laser ? " laser" : "");
    StartDevicePreview();
    emit cameraChanged(true);
}

// The handle leaves the list first. If it was the camera in use, everything that refers to it is
// cleared before the handle is released at the end; the loss of a spare camera only releases its
// handle.
void CDlg_Camera::OnDeviceRemoved(int index)
{
    if (index < 0 || index >= int(m_devices.size())) return;
    const QMDEVICE device = m_devices[size_t(index)];
    m_devices.erase(m_devices.begin() + index);
    if (device == m_device) {
        // A still being taken from this camera fails on its worker; wait for it.
        JoinWorker();
        qmStopPreview(device);
        m_device = 0;
        // A frame still waiting would otherwise be drawn after the view has returned to its
        // searching text.
        m_mailbox.Clear();
        m_frame.release();
        m_display = QImage();
        m_quads.clear();
        // An armed still would otherwise be taken from the first frame of the next camera.
        m_armedStill = -1;
        // A device still under way is answered as failed and ends there; any other
        // capture ends now.
        if (m_busy->Busy() && !m_deviceStillPending) FailCapture(QStringLiteral("the camera was unplugged"));
        qmWriteInfo(2, "(%s) the camera was removed", "CDlg_Camera::OnDeviceRemoved");
        update();
    }
    qmReleaseDevice(device);
    // The spare camera was opened but never set up. Its handle is released and OnDeviceArrived
    // opens it again, which looks up its model, chooses its format, starts its preview and
    // announces it.
    if (!m_device && !m_devices.empty()) {
        // Another camera is still there: use it like a new arrival.
        const QMDEVICE next = m_devices.front();
        m_devices.erase(m_devices.begin());
        qmReleaseDevice(next);
        OnDeviceArrived(0);
        return;
    }
    if (!m_device) emit cameraChanged(false);
}

// Returns -1 without a camera or host, otherwise the library's status. The preview and still
// indexes come from the stored resolution index and the number of resolutions in the chosen
// format.
int CDlg_Camera::StartDevicePreview()
{
    if (!m_device || !m_host) return -1;
    const AppSettings& s = m_host->Model().settings;
    const int count = qmGetResolutionCountEx(m_device, m_format);
    const StreamIndexes idx = ComputeStreamIndexes(m_model.group, m_model.indexRule, TextToInt(s.ResolutionIndex), count);
    if (StillFromDevice(m_model.group) && m_model.indexRule == IndexRule::None)
        qmWriteInfo(4, "nResolutionForStill:%d", idx.still);
    qmWriteInfo(4, "yulan:%d,chutu:%d", idx.preview, idx.still);
    // Cleared before the start, because OnFrame drops frames while it is set, and a dropped frame
    // also misses the focus steps tied to frame numbers.
    m_framesPaused = false;
    const int status = qmStartPreview(m_device, &CDlg_Camera::FrameCallback, this, 0, 0, idx.preview, m_format, 0, 0,
                                      idx.still, 2);
    if (status != QM_OK)
        qmWriteInfo(2, "(%s) the preview did not start: %s", "CDlg_Camera::StartPreview", qmGetLastError());
    return status;
}

// Stopping and starting a stream is slow, so a worker does it. The exchange makes a second call
// return while a restart is still under way.
void CDlg_Camera::RestartPreview()
{
    if (!m_device || m_workerBusy.exchange(true)) return;
    // Assigning to a std::thread that is still joinable would terminate the program, even if its
    // function has ended. The join also clears m_workerBusy, hence the next line.
    JoinWorker();
    m_workerBusy = true;
    m_framesPaused = true;
    // A frame of the old stream still waiting is not drawn: the first frame drawn after
    // this is one of the restarted preview.
    m_mailbox.Clear();
    const QMDEVICE device = m_device;
    const int format = m_format;
    // The settings are read here and the worker gets copies of device, format and indexes, so it
    // uses neither the settings nor m_device.
    const AppSettings& s = m_host->Model().settings;
    const StreamIndexes idx = ComputeStreamIndexes(m_model.group, m_model.indexRule, TextToInt(s.ResolutionIndex),
                                                   qmGetResolutionCountEx(device, format));
    m_worker = std::thread([this, device, format, idx] {
        qmPausePreview(device);
        qmStopPreview(device);
        // Lifted between stop and start: late frames of the old stream are dropped, and the first
        // frame of the new one gets through.
        m_framesPaused = false;
        if (qmStartPreview(device, &CDlg_Camera::FrameCallback, this, 0, 0, idx.preview, format, 0, 0, idx.still, 2) != QM_OK)
            qmWriteInfo(2, "(%s) the preview did not restart: %s", "CDlg_Camera::RestartPreview", qmGetLastError());
        m_workerBusy = false;
    });
}

// ---- Frames -------------------------------------------------------------------------------

void CDlg_Camera::FrameCallback(QMDEVICE device, QMIMAGE frame, int frameNumber, void* user)
{
    static_cast<CDlg_Camera*>(user)->OnFrame(device, frame, frameNumber);
}

// Runs the focus steps, offers a snapshot to the page-turn scanner and leaves a copy of the frame
// for drawing. All of this is skipped while frames are dropped or paused.
void CDlg_Camera::OnFrame(QMDEVICE device, QMIMAGE frame, int frameNumber)
{
    // The library's thread: no painting, no widgets, only atomics and the mailbox.
    if (m_dropFrames || m_framesPaused || m_viewPaused || !frame || frame->mat.empty()) return;
    if (frameNumber == m_focusAutoFrame) qmSetCameraControl(device, QM_CAMERA_FOCUS, 0, 1);
    // Locks the focus where autofocus has brought it: the value is read back and set again with
    // the automatic flag off. If it cannot be read, the focus stays automatic.
    if (frameNumber == m_focusLockFrame) {
        int value = 0;
        if (qmGetCameraControl(device, QM_CAMERA_FOCUS, QM_QUERY_VALUE, &value) == QM_OK)
            qmSetCameraControl(device, QM_CAMERA_FOCUS, value, 0);
    }
    // No snapshot is given while a still is being made or finished, so the scanner cannot ask for
    // another capture in the meantime.
    if (m_snapshots.Requested() && !m_busy->Busy()) m_snapshots.Offer(frame->mat);
    // The frame is cloned because it is drawn after this callback has returned. A draw is queued
    // only when Put returns true; DrawPendingFrame then takes whatever the mailbox holds.
    if (m_mailbox.Put(frame->mat.clone()))
        QMetaObject::invokeMethod(this, &CDlg_Camera::DrawPendingFrame, Qt::QueuedConnection);
}

// Turns the newest frame into the picture on screen: rotate, apply the output colour, detect the
// outline, take an armed still, scale for the window. The mailbox may have been cleared since the
// call was queued, in which case nothing happens.
void CDlg_Camera::DrawPendingFrame()
{
    std::optional<cv::Mat> taken = m_mailbox.Take();
    if (!taken || !m_host) return;
    QElapsedTimer timer;
    timer.start();
    cv::Mat frame = std::move(*taken);
    RotateFrame(frame, m_rotation);
    const AppSettings& s = m_host->Model().settings;
    m_frame = RenderColour(frame, PreviewColourFromSetting(s.OutputImageFormatValue()));
    // The crop detection runs on every third frame (ten times a second at 30 frames/s);
    // the outline found stays drawn over the frames between.
    if (TextToInt(s.ImageProcessType) != 2) {
        // The counter is left at its limit, so the first frame after a switch to type 2 is
        // searched at once instead of up to two frames later.
        m_quads.clear();
        m_framesSinceDetection = kDetectEvery;
    } else if (++m_framesSinceDetection >= kDetectEvery || frame.cols != m_view.FrameSize().width() ||
               frame.rows != m_view.FrameSize().height()) {
        m_framesSinceDetection = 0;
        DetectOverlay(frame);
    }
    const QSizeF frameSize(m_frame.cols, m_frame.rows);
    if (frameSize != m_view.FrameSize()) m_view.SetFrameSize(frameSize);
    // Comes after SetFrameSize, so that the tracker's cut is computed for this frame's size. The
    // still is made from m_frame and so already has the rotation and the output colour.
    if (m_armedStill >= 0) StreamStillFromFrame(m_frame);
    RenderDisplay();
    ++m_framesDrawn;
    update();
    m_uiNanoseconds += timer.nsecsElapsed();
    emit frameDrawn();
}

// Fills m_quads in coordinates of the full frame. paintEvent maps them to the window, so an
// outline follows zoom and pan without another search.
void CDlg_Camera::DetectOverlay(const cv::Mat& frame)
{
    m_quads.clear();
    const double scale = frame.cols > kDetectWidth ? double(kDetectWidth) / frame.cols : 1.0;
    cv::Mat small = frame;
    if (scale < 1.0) cv::resize(frame, small, cv::Size(), scale, scale, cv::INTER_AREA);
    auto add = [&](const Corners& corners) {
        std::vector<QPointF> quad;
        // Scales the corners back up: a frame 1920 wide is searched at 640, scale 1/3, so a corner
        // found at x = 100 lies at x = 300.
        for (const cv::Point& p : corners) quad.emplace_back(p.x / scale, p.y / scale);
        m_quads.push_back(std::move(quad));
    };
    // With multiple cropping on, every document found gets an outline, otherwise one at most. A
    // failed search leaves m_quads empty.
    if (TextToInt(m_host->Model().settings.MultiDeskewCrop) > 0) {
        std::vector<DetectedDocument> documents;
        if (multiAutoRotate(small, &documents) == kDetectOk)
            for (const DetectedDocument& d : documents) add(d.corners);
    } else {
        Corners corners{};
        if (auto_rotate(small, nullptr, &corners, nullptr) == kDetectOk) add(corners);
    }
}

void CDlg_Camera::RenderDisplay()
{
    // Only the visible part of the frame is scaled, to window pixels, so drawing costs
    // the same at every zoom.
    m_display = QImage();
    if (m_frame.empty()) return;
    const QRectF image = m_view.ImageRect();
    const QRectF visible = image.intersected(QRectF(QPointF(0, 0), m_view.WindowSize()));
    if (visible.isEmpty()) return;
    const QPointF topLeft = m_view.WindowToFrame(visible.topLeft());
    const QPointF bottomRight = m_view.WindowToFrame(visible.bottomRight());
    // The start is rounded down and the end up, so partly visible pixels are included: 10.3 to
    // 20.2 becomes 10 to 21, a width of 11. Clipping to the frame afterwards keeps m_frame(source)
    // valid.
    cv::Rect source(int(std::floor(topLeft.x())), int(std::floor(topLeft.y())), 0, 0);
    source.width = int(std::ceil(bottomRight.x())) - source.x;
    source.height = int(std::ceil(bottomRight.y())) - source.y;
    source &= cv::Rect(0, 0, m_frame.cols, m_frame.rows);
    if (source.empty()) return;
    // The target covers the source rectangle exactly (it may reach a little outside).
    const QPointF a = m_view.FrameToWindow(QPointF(source.x, source.y));
    const QPointF b = m_view.FrameToWindow(QPointF(source.x + source.width, source.y + source.height));
    // QRect's second point is its last pixel, hence the -1: edges at 10 and 110 give the pixels 10
    // to 109, a width of 100.
    m_displayRect = QRect(QPoint(int(std::lround(a.x())), int(std::lround(a.y()))),
                          QPoint(int(std::lround(b.x())) - 1, int(std::lround(b.y())) - 1));
    if (m_displayRect.isEmpty()) return;
    cv::Mat scaled;
    // Area averaging where the frame shrinks to half or less (it keeps fine print from
    // flickering); a milder shrink and any enlargement interpolate, at a fraction of
    // the cost.
    const bool halfOrLess = m_displayRect.width() * 2 <= source.width;
    cv::resize(m_frame(source), scaled, cv::Size(m_displayRect.width(), m_displayRect.height()), 0, 0,
               halfOrLess ? cv::INTER_AREA : cv::INTER_LINEAR);
    m_display = ToQImage(scaled);
}

// ---- Drawing ------------------------------------------------------------------------------

void CDlg_Camera::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    // Adds the elapsed time in its destructor, so the early return below is counted too. It is
    // declared before the painter and therefore destroyed after it, which includes the painter's
    // own finishing work.
    struct AddTime {
        QElapsedTimer& timer;
        long long& total;
        ~AddTime() { total += timer.nsecsElapsed(); }
    } addTime{timer, m_uiNanoseconds};
    QPainter p(this);
    p.fillRect(rect(), kSearchGrey);
    // True until the first frame is drawn and again after the camera in use has been unplugged.
    if (m_frame.empty()) {
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Tahoma"), 18));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Searching device ..."));
        return;
    }
    if (!m_display.isNull()) p.drawImage(m_displayRect.topLeft(), m_display);
    const QRectF image = m_view.ImageRect();
    // Crop detection in red, 2 pixels wide.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    for (const auto& quad : m_quads) {
        QPolygonF polygon;
        for (const QPointF& q : quad) polygon << m_view.FrameToWindow(q);
        p.drawPolygon(polygon);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // The centre cross, dash-dot-dot green.
    p.setPen(QPen(QColor(0, 255, 0), 1, Qt::DashDotDotLine));
    const QPointF c = image.center();
    p.drawLine(QPointF(image.left(), c.y()), QPointF(image.right(), c.y()));
    p.drawLine(QPointF(c.x(), image.top()), QPointF(c.x(), image.bottom()));
    // The countdown set by RotateBy270. It gives turned frames time to arrive, so that the default
    // tracker is built from the new image rectangle; a tracker made in the meantime is kept.
    if (m_paintsUntilTracker > 0 && --m_paintsUntilTracker == 0 && m_tracker.isNull())
        m_tracker = DefaultTracker(image.toAlignedRect());
    auto drawBox = [&p](const QRect& box, const QColor& colour, bool handles) {
        p.setPen(QPen(colour, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (!handles) return;
        p.setPen(QPen(colour, 1));
        // Relies on the handle types being consecutive numbers from kPointTopLeft to kPointLeft.
        for (int type = kPointTopLeft; type <= kPointLeft; ++type) p.fillRect(HandleRect(box, type), colour);
    };
    if (m_trackerShown && !m_tracker.isNull()) drawBox(m_tracker, QColor(0, 160, 255), true);
    if (m_sealShown && !m_sealBox.isNull()) drawBox(m_sealBox, QColor(255, 80, 80), false);
    if (m_zoomLabelTicks > 0) {
        const QString text = QString::asprintf("%.1f%%", m_view.Zoom() * 100.0);
        p.setFont(QFont(QStringLiteral("Tahoma"), 14));
        const QRect label(width() / 2 - 70, height() / 2 - 22, 140, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(label, 8, 8);
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, text);
    }
}

void CDlg_Camera::resizeEvent(QResizeEvent* e)
{
    PanelWidget::resizeEvent(e);
    // The window size goes to m_view before rendering, because the scaled picture is made in
    // window pixels.
    m_view.SetWindowSize(size());
    RenderDisplay();
}

void CDlg_Camera::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer) return PanelWidget::timerEvent(e);
    // Repaints only on the tick that ends the label, so an idle view is not redrawn every half
    // second.
    if (m_zoomLabelTicks > 0 && --m_zoomLabelTicks == 0) update();
}

// ---- Zoom, rotation, mouse ----------------------------------------------------------------------

void CDlg_Camera::ZoomAbout(QPointF anchor, double factor)
{
    if (!m_view.ZoomAbout(anchor, factor)) return;
    RenderDisplay();
    ShowZoomLabel();
    emit zoomChanged(m_view.Zoom());
}

void CDlg_Camera::ZoomAtCursor(double factor)
{
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // With the pointer outside the panel, for example when a key or button starts the zoom, the
    // centre is the anchor.
    ZoomAbout(rect().contains(cursor) ? QPointF(cursor) : QPointF(rect().center()), factor);
}

// Zooms about the centre and, unlike ZoomAbout, emits no zoomChanged, so a control that sets the
// zoom through it gets no echo of its own change.
void CDlg_Camera::SetZoom(double zoom)
{
    if (!m_view.SetZoom(zoom, QPointF(rect().center()))) return;
    RenderDisplay();
    ShowZoomLabel();
}

void CDlg_Camera::ShowZoomLabel()
{
    m_zoomLabelTicks = kZoomLabelTicks;
    update();
}

void CDlg_Camera::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    // Each event is one step whatever its delta. Down uses the reciprocal of up, so equal steps up
    // and down cancel out.
    ZoomAbout(e->position(), delta > 0 ? kWheelZoomStep : 1.0 / kWheelZoomStep);
    e->accept();
}

// Only the stored angle changes here. DrawPendingFrame and DeviceStillDone both apply it, so the
// view and the stills turn together, starting with the next frame or still.
void CDlg_Camera::RotateBy270()
{
    m_rotation = NextRotation(m_rotation);
    // The frame turns on its side: the tracker is rebuilt from the new image rectangle.
    m_tracker = QRect();
    m_paintsUntilTracker = 5;
}

void CDlg_Camera::SetTrackerShown(bool shown)
{
    m_trackerShown = shown;
    // The default box needs an image rectangle. Before the first frame there is none, and the
    // tracker stays null and undrawn.
    if (shown && m_tracker.isNull() && !m_view.ImageRect().isEmpty()) m_tracker = DefaultTracker(ImageRect());
    update();
}

void CDlg_Camera::SetSealBox(const QRect& box, bool shown)
{
    m_sealBox = box;
    m_sealShown = shown;
    update();
}

SealPlacementInput CDlg_Camera::SealPlacementOnPreview() const
{
    // Boxes are kept in window coordinates; the picture may be letterboxed or zoomed.
    const QRect image = ImageRect();
    const auto relative = [&image](const QRect& box) {
        // Example: with the image starting at x = 40, a box at x = 100 that is 50 wide becomes 60
        // to 110. The right and bottom edges lie one past the last pixel.
        const QRect r = box.translated(-image.topLeft());
        return qmRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    SealPlacementInput placement;
    placement.sealBox = relative(m_sealBox);
    placement.trackerShown = m_trackerShown;
    placement.trackerRect = relative(m_tracker);
    placement.previewWidth = image.width();
    placement.previewHeight = image.height();
    return placement;
}

void CDlg_Camera::LoadTracker()
{
    if (!m_host) return;
    const AppSettings& s = m_host->Model().settings;
    m_trackerShown = TextToInt(s.ShowFlag) > 0;
    // Right and Bottom are stored one past the last pixel, as SaveTracker writes them, while QRect
    // wants the last pixel. Left 10 and Right 110 give a width of 100 again; leaving out the -1
    // would make the box grow with each save and load.
    const QRect stored(QPoint(TextToInt(s.Left), TextToInt(s.Top)), QPoint(TextToInt(s.Right) - 1, TextToInt(s.Bottom) - 1));
    const bool empty = s.Left.isEmpty() && s.Top.isEmpty() && s.Right.isEmpty() && s.Bottom.isEmpty();
    // A missing box, or one at most a pixel wide or high, becomes null, which lets SetTrackerShown
    // build the default.
    m_tracker = empty || stored.width() <= 1 || stored.height() <= 1 ? QRect() : stored;
}

void CDlg_Camera::SaveTracker()
{
    if (!m_host) return;
    AppSettings& s = m_host->Model().settings;
    s.Left = QString::number(m_tracker.left());
    s.Top = QString::number(m_tracker.top());
    s.Right = QString::number(m_tracker.left() + m_tracker.width());
    s.Bottom = QString::number(m_tracker.top() + m_tracker.height());
    m_host->SaveSettings();
}

// Decides what the drag moves and remembers the box as it was at the press. If neither box is hit,
// m_pointType stays kPointNone and mouseMoveEvent pans.
void CDlg_Camera::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    m_dragTarget = PickDragTarget(m_trackerShown, m_sealShown, p, ImageRect(), m_sealBox, m_tracker);
    m_pointType = kPointNone;
    if (m_dragTarget == DragTarget::Tracker) m_pointType = HitTest(m_tracker, p);
    if (m_dragTarget == DragTarget::Seal) m_pointType = HitTest(m_sealBox, p);
    m_dragStart = p;
    m_dragStartBox = m_dragTarget == DragTarget::Seal ? m_sealBox : m_tracker;
}

void CDlg_Camera::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (!(e->buttons() & Qt::LeftButton) || m_dragTarget == DragTarget::None) {
        // Cursor shapes over the tracker's handles.
        const int type = m_trackerShown ? HitTest(m_tracker, p) : kPointNone;
        // Indexed by the value HitTest returns, so the ten entries must keep the order of the
        // point types.
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeFDiagCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeVerCursor,   Qt::SizeHorCursor, Qt::SizeVerCursor,
                                                 Qt::SizeHorCursor};
        setCursor(shapes[type]);
        return;
    }
    const QPoint delta = p - m_dragStart;
    if (m_pointType == kPointNone) {
        // Pans the zoomed frame.
        m_view.Pan(delta);
        // Panning works in steps from the last position, so the start moves along. For the boxes
        // it stays at the press, because DragBox applies the whole distance to m_dragStartBox.
        m_dragStart = p;
        RenderDisplay();
        update();
        return;
    }
    if (m_dragTarget == DragTarget::Seal) {
        // The seal box can be moved but not resized: a drag that began on one of its handles is
        // ignored.
        if (m_pointType != kPointInside) {
            qmWriteInfo(2, "(%s) ----return-----", "CDlg_Camera::OnMouseMove");
            return;
        }
        m_sealBox = DragBox(m_dragStartBox, kPointInside, delta, rect());
        qmWriteInfo(2, "(%s) cx:%d, cy:%d,m_enumPointType:%d", "CDlg_Camera::OnMouseMove", delta.x(), delta.y(), m_pointType);
    } else {
        m_tracker = DragBox(m_dragStartBox, m_pointType, delta, rect());
        // Saved on every move, so the stored box is current even if no release event arrives.
        SaveTracker();
    }
    update();
}

void CDlg_Camera::mouseReleaseEvent(QMouseEvent*)
{
    m_dragTarget = DragTarget::None;
    m_pointType = kPointNone;
}

// ---- Stills ----------------------------------------------------------------------------------

BusyRelease CDlg_Camera::MakeBusyRelease()
{
    QPointer<CDlg_Camera> self(this);
    return BusyRelease(m_busy, [self] {
        if (!self) return;
        self->m_framesPaused = false;
        emit self->stillReleased();
    });
}

// Frees the camera without emitting stillReleased, unlike the release that travels with a still.
void CDlg_Camera::ClearBusy()
{
    m_busy->Release();
    m_framesPaused = false;
}

// The camera's group decides the way: some deliver a still on request, for the others the next
// drawn frame of the stream is used.
void CDlg_Camera::Capture(int captureMode)
{
    m_captureMode = captureMode;
    if (StillFromDevice(m_model.group))
        TakeStillFromDevice();
    else
        ArmStreamStill(captureMode);
}

void CDlg_Camera::ArmStreamStill(int captureMode)
{
    m_captureMode = captureMode;
    if (!m_device) return;
    // Any mode from 0 up means armed, -1 means not. A second request before the next frame
    // replaces the mode instead of queuing another still.
    m_armedStill = captureMode;
}

void CDlg_Camera::StreamStillFromFrame(const cv::Mat& frame)
{
    // Disarmed before anything can fail, so one request is tried on one frame only.
    const int mode = std::exchange(m_armedStill, -1);
    qmWriteInfo(2, " ---------------------------ScanCallBack 1000p---------------------------------------------");
    if (!m_busy->TryAcquire()) return;  // a still is on its way: the request is dropped
    QRect cut;
    if (m_trackerShown) {
        if (!TrackerLargeEnough(m_tracker)) {
            m_busy->Release();
            // An empty reason still emits captureFailed but writes no log line. The flag is
            // released first, so a slot of that signal can start another capture.
            FailCapture(QString());
            return;
        }
        // The tracker is kept in window coordinates; the image rectangle and the frame size turn
        // it into pixels of the still. Without a tracker the cut stays null.
        cut = TrackerCutInStill(m_tracker, m_view.ImageRect(), QSize(frame.cols, frame.rows));
    }
    const AppSettings& s = m_host->Model().settings;
    QImage still = StillFromFrame(frame, cut, TextToInt(s.DPIX), TextToInt(s.DPIY));
    if (still.isNull()) {
        qmWriteInfo(2, "(%s) error m_pBitmap == null", "CDlg_Camera::ScanCallBack");
        m_busy->Release();
        FailCapture(QStringLiteral("the still could not be made"));
        return;
    }
    PostStill(std::move(still), mode);
}

// Prepares a still from the device. m_busy is taken after the checks that need no clean-up; from
// then on each way out must release it or hand it on.
void CDlg_Camera::TakeStillFromDevice()
{
    if (!m_device || !m_host) return FailCapture(QStringLiteral("no camera"));
    if (m_trackerShown && !TrackerLargeEnough(m_tracker)) return FailCapture(QString());
    if (!m_busy->TryAcquire()) return;  // the still on its way is the answer
    // Set while RestartPreview's worker is stopping and starting the stream, when no still can be
    // requested.
    if (m_workerBusy.exchange(true)) {
        m_busy->Release();
        return FailCapture(QStringLiteral("the preview is being restarted"));
    }
    JoinWorker();
    // The live view stands still while the device works; PostStill, FailCapture or ClearBusy lets
    // it run again.
    m_framesPaused = true;
    const AppSettings& s = m_host->Model().settings;
    const bool laser = m_model.laser && ProcessTypeIsBook(s);
    const QString laserFile = laser ? LaserSourceFilePath(m_host->SelectedBookFolder()) : QString();
    const int captureMode = m_captureMode;
    if (!laser || laserFile.isEmpty()) {
        m_workerBusy = false;
        RequestDeviceStill(captureMode, 0);
        return;
    }
    // The laser picture needs the laser switched and waited for: a worker does it, then
    // the still is asked for as usual.
    const QMDEVICE device = m_device;
    // Uses a copy of the device handle. OnDeviceRemoved and Stop join the worker before they
    // release the device, so the handle stays valid throughout.
    m_worker = std::thread([this, device, laserFile, captureMode] {
        using namespace std::chrono_literals;
        // Laser off, 300 ms to settle, laser on, then the picture is taken; a failed picture is
        // tried once more.
        qmSetVideoProcAmp(device, QM_PROC_LASER, 0, 1);
        std::this_thread::sleep_for(300ms);
        qmSetVideoProcAmp(device, QM_PROC_LASER, 1, 1);
        QMIMAGE picture = qmGetImageFromDev(device);
        if (!picture) {
            qmWriteInfo(4, "-----NULL == image 000------");
            picture = qmGetImageFromDev(device);
        }
        if (picture) {
            // A laser picture that cannot be saved (full disk, no folder) leaves the still
            // path running; the page is then flattened from its outline.
            const QString folder = QFileInfo(laserFile).absolutePath();
            if (!EnsureFolder(folder) || qmSaveImage(picture, laserFile.toUtf8().constData()) != QM_OK)
                qmWriteInfo(2, "(%s) the laser picture could not be saved to %s: %s", "CDlg_Camera::GetImageFromDev",
                            laserFile.toUtf8().constData(), qmGetLastError());
            qmReleaseImage(picture);
        } else {
            qmWriteInfo(2, "(%s) no laser picture: %s", "CDlg_Camera::GetImageFromDev", qmGetLastError());
        }
        qmSetVideoProcAmp(device, QM_PROC_LASER, 0, 1);
        std::this_thread::sleep_for(100ms);
        // Waits until the laser reads 0, at most 100 times 10 ms, about a second, so that its
        // light is gone from the still that follows. A failing query ends the wait as well.
        for (int i = 0; i < 100; ++i) {
            int lit = 0;
            if (qmGetVideoProcAmp(device, QM_PROC_LASER, QM_QUERY_VALUE, &lit) != QM_OK || lit == 0) break;
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(50ms);
        // Queued, because a thread cannot join itself. If the camera went in the meantime,
        // RequestDeviceStill finds no device and ends the capture.
        QMetaObject::invokeMethod(this, [this, captureMode] {
            JoinWorker();
            RequestDeviceStill(captureMode, 0);
        }, Qt::QueuedConnection);
    });
}

void CDlg_Camera::StillCallback(QMDEVICE, QMIMAGE still, int status, const char* reason, void* user)
{
    // The device's thread: hand the still over and return.
    auto* request = static_cast<StillRequest*>(user);
    auto result = std::make_shared<DeviceStillResult>();
    result->captureMode = request->captureMode;
    result->attempt = request->attempt;
    result->device = request->device;
    if (status == QM_OK && still) {
        result->still = still->mat;
        qmReleaseImage(still);
    } else {
        result->error = QString::fromUtf8(reason ? reason : "no still");
    }
    // The camera outlives its requests: releasing its devices answers them first.
    CDlg_Camera* camera = request->camera;
    // The request was made for exactly one answer and ends here. The result goes on in a shared
    // pointer, which the queued call keeps alive.
    delete request;
    QMetaObject::invokeMethod(camera, [camera, result] { camera->DeviceStillDone(result); }, Qt::QueuedConnection);
}

// Makes one attempt, on the window's thread, with m_busy already held. No camera ends the capture;
// a refused request goes through DeviceStillDone and so gets the same retries as a failed still.
void CDlg_Camera::RequestDeviceStill(int captureMode, int attempt)
{
    if (!m_device) {
        m_busy->Release();
        return FailCapture(QStringLiteral("the camera was unplugged"));
    }
    const AppSettings& s = m_host->Model().settings;
    auto* request = new StillRequest{this, captureMode, attempt, m_device};
    // The resolution is clamped to 1...65535, so a setting of 0 asks for 1.
    const int status = qmRequestStill(m_device, std::clamp(TextToInt(s.DPIX), 1, 65535),
                                      std::clamp(TextToInt(s.DPIY), 1, 65535), &CDlg_Camera::StillCallback, request);
    // StillCallback answers by a queued call to this thread, so DeviceStillDone cannot clear the
    // flag before it is set here. OnDeviceRemoved reads it to leave the failure report to that
    // answer.
    m_deviceStillPending = status == QM_OK;
    if (status != QM_OK) {
        delete request;
        auto result = std::make_shared<DeviceStillResult>();
        result->captureMode = captureMode;
        result->attempt = attempt;
        result->device = m_device;
        result->error = QString::fromUtf8(qmGetLastError());
        DeviceStillDone(result);
    }
}

void CDlg_Camera::DeviceStillDone(std::shared_ptr<DeviceStillResult> result)
{
    m_deviceStillPending = false;
    if (result->device != m_device) {
        // The camera went (or another took its place) while the still was made: the
        // capture ends here instead of being retried on another camera.
        m_busy->Release();
        FailCapture(QStringLiteral("the camera was unplugged"));
        return;
    }
    if (result->still.empty()) {
        // Three tries with the logs of each; then the capture controls return to idle.
        qmWriteInfo(4, "GetImageFromDev failed %d", result->attempt);
        if (result->attempt < 2 && m_device) {
            const int next = result->attempt + 1;
            const int mode = result->captureMode;
            // Attempt 1 follows after 100 ms, attempt 2 after 10 ms. m_busy stays taken in
            // between, so no other capture slips in.
            QTimer::singleShot(next == 1 ? 100 : 10, this, [this, mode, next] { RequestDeviceStill(mode, next); });
            return;
        }
        m_busy->Release();
        FailCapture(result->error.isEmpty() ? QStringLiteral("the camera gave no still") : result->error);
        return;
    }
    cv::Mat still = result->still;
    // Must come before the rotation: the target size is in landscape, and a still already turned
    // on its side would be distorted.
    if (m_model.stillResize) cv::resize(still, still, cv::Size(5900, 4400), 0, 0, cv::INTER_LINEAR);
    // Turned like the live view, so that the tracker drawn over the view cuts the same area out of
    // the still.
    RotateFrame(still, m_rotation);
    QRect cut;
    if (m_trackerShown) cut = TrackerCutInStill(m_tracker, m_view.ImageRect(), QSize(still.cols, still.rows));
    const AppSettings& s = m_host->Model().settings;
    result->still.release();  // the still's pixels have one holder left and are handed over
    QImage picture = StillFromOwnFrame(std::move(still), cut, TextToInt(s.DPIX), TextToInt(s.DPIY));
    if (picture.isNull()) {
        m_busy->Release();
        FailCapture(QStringLiteral("the still could not be made"));
        return;
    }
    PostStill(std::move(picture), result->captureMode);
}

// The common end of both capture ways; m_busy is held on entry. The mode selects the message: the
// processing preview and the image merge go to the scan panel, the others to the host's receiver.
void CDlg_Camera::PostStill(QImage still, int captureMode)
{
    const int message = HandoverMessageForCaptureMode(captureMode);
    QObject* receiver = nullptr;
    if (m_host) receiver = message == MsgProcessingPreviewStill || message == MsgImageMergeStill ? m_scanPanel.data() : m_host->StillReceiver();
    // Without a host the receiver is null as well, so m_host is valid below this check.
    if (!message || !receiver) {
        m_busy->Release();
        FailCapture(QStringLiteral("no receiver for capture mode %1").arg(captureMode));
        return;
    }
    const AppSettings& s = m_host->Model().settings;
    qmWriteInfo(2, "(%s) still %dx%d mode %d", "CDlg_Camera::PostStill", still.width(), still.height(), captureMode);
    // Qt owns the posted event and deletes it after delivery. The release inside it takes over
    // m_busy, so this method does not release the flag itself.
    QCoreApplication::postEvent(receiver, new StillHandoverEvent(message, std::move(still), TextToInt(s.DPIX),
                                                                 TextToInt(s.DPIY), captureMode, MakeBusyRelease()));
    // The live view goes on while the page is finished; the camera stays busy (no second
    // capture, no page-turn detection) until the receiver releases the still.
    m_framesPaused = false;
}

// Resumes the frames and reports the failure, but does not touch m_busy: a caller that holds the
// flag releases it before calling.
void CDlg_Camera::FailCapture(const QString& reason)
{
    m_framesPaused = false;
    if (!reason.isEmpty()) qmWriteInfo(2, "(%s) no still: %s", "CDlg_Camera::Capture", reason.toUtf8().constData());
    emit captureFailed(reason);
}

// ---- Page-turn scanning ------------------------------------------------------------------------

void CDlg_Camera::StartPageTurnDetection(PageTurnScanner::Hooks hooks)
{
    // The old scanner is destroyed before the new one is built, because both would use the same
    // m_snapshots.
    m_scanner.reset();
    m_scanner = std::make_unique<PageTurnScanner>(m_snapshots, std::move(hooks));
    m_scanner->Start();
}

// The scanner is stopped but kept; the next StartPageTurnDetection or Stop destroys it. Harmless
// when none was started.
void CDlg_Camera::StopPageTurnDetection()
{
    if (m_scanner) m_scanner->Stop();
    m_snapshots.Cancel();
}

void CDlg_Camera::PageTurnCaptureHandled()
{
    if (m_scanner) m_scanner->CaptureHandled();
}

// ---- Camera controls ----------------------------------------------------------------------------

bool CDlg_Camera::ControlRange(int property, int* minimum, int* maximum) const
{
    if (!m_device) return false;
    return qmGetCameraControl(m_device, property, QM_QUERY_MIN, minimum) == QM_OK &&
           qmGetCameraControl(m_device, property, QM_QUERY_MAX, maximum) == QM_OK;
}

// Returns -1 without a camera or when the query fails.
int CDlg_Camera::ControlValue(int property) const
{
    int value = -1;
    if (!m_device || qmGetCameraControl(m_device, property, QM_QUERY_VALUE, &value) != QM_OK) return -1;
    return value;
}

bool CDlg_Camera::ControlAutomatic(int property) const
{
    int value = 0;
    return m_device && qmGetCameraControl(m_device, property, QM_QUERY_AUTO, &value) == QM_OK && value != 0;
}

void CDlg_Camera::SetExposureAutomatic(bool on)
{
    if (!m_device) return;
    if (on)
        qmSetCameraControl(m_device, QM_CAMERA_EXPOSURE, 0, 1);
    else
        qmSetCameraControl(m_device, QM_CAMERA_EXPOSURE, ControlValue(QM_CAMERA_EXPOSURE), 0);
}

void CDlg_Camera::SetExposure(int value)
{
    if (m_device) qmSetCameraControl(m_device, QM_CAMERA_EXPOSURE, value, 0);
}

void CDlg_Camera::SetFocusAutomatic(bool on)
{
    if (!m_device) return;
    if (on) {
        qmSetCameraControl(m_device, QM_CAMERA_FOCUS, 0, 1);
        return;
    }
    int lo = 0, hi = 0;
    if (!ControlRange(QM_CAMERA_FOCUS, &lo, &hi)) return;
    // Locks the focus where it is. The clamp also catches the -1 of a failed read: with a range of
    // 0 to 255 it becomes 0.
    qmSetCameraControl(m_device, QM_CAMERA_FOCUS, std::clamp(ControlValue(QM_CAMERA_FOCUS), lo, hi), 0);
}

void CDlg_Camera::ShowDriverProperties()
{
    // The property dialog of the device library's window folder is opened by the
    // options dialog; the scan view has no driver sheet of its own.
}

void CDlg_Camera::SetLaser(bool on)
{
    if (m_device) qmSetVideoProcAmp(m_device, QM_PROC_LASER, on ? 1 : 0, 1);
}

// False also when there is no camera or the laser state cannot be read.
bool CDlg_Camera::LaserOn() const
{
    int value = 0;
    return m_device && qmGetVideoProcAmp(m_device, QM_PROC_LASER, QM_QUERY_VALUE, &value) == QM_OK && value != 0;
}

}  // namespace qm
