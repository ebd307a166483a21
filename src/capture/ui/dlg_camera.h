#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "controls/panel_widget.h"
#include "imaging/qm/qm.h"
#include "pipeline/capture/camera_models.h"
#include "pipeline/capture/frame_mailbox.h"
#include "pipeline/capture/page_turn_scanner.h"
#include "pipeline/capture/preview_geometry.h"
#include "pipeline/capture/still_handover.h"
#include "pipeline/finishing/seal_composition.h"

namespace qm {

class MainWindowHost;

// The live camera view of the scan view. It finds the camera (hot-plug through the
// device library), starts its preview with the model's indexes, draws each frame
// (rotation, colour form, crop overlay, centre cross, capture-region tracker, seal box,
// zoom and pan) and produces the stills that become pages.
//
// Frames arrive on the device library's thread, which never paints: it leaves the
// newest frame in a mailbox and wakes the UI thread, which renders and draws it. A
// slow paint drops frames instead of queueing them.
class CDlg_Camera : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_Camera(QWidget* parent = nullptr);
    ~CDlg_Camera() override;

    // The host gives the settings and the state; without it the camera does not start.
    void SetHost(MainWindowHost* host);
    // Receiver of the stills of capture modes 4 and 5 (the scan operator panel).
    void SetScanPanel(QObject* panel) { m_scanPanel = panel; }

    // A camera is open, or listed by the device library and about to be opened.
    bool HasOpenCamera() const;
    // Discovery has started and the scan view lets frames through.
    bool IsPreviewRunning() const { return m_discovering && !m_viewPaused; }
    QMDEVICE Device() const { return m_device; }
    const capture::CameraModel& Model() const { return m_model; }
    int ModelGroup() const { return m_model.group; }
    bool LaserModel() const { return m_model.laser; }
    // The device format the preview and the stills are taken in (QM_FORMAT_*).
    int StreamFormat() const { return m_format; }

    // Starts device discovery the first time, and lets frames through.
    void StartPreview();
    // Frames stop reaching the view (the stream keeps running).
    void PausePreview();
    // Stops the preview and discovery (window closing).
    void Stop();
    // Restarts the preview with the current settings (message 2039), off the UI thread.
    void RestartPreview();
    // While the preview is being opened or restarted (frames drawn then are none of it).
    bool PreviewStarting() const { return m_workerBusy; }

    // A still request of the main window: device still or armed stream still by group.
    void Capture(int captureMode);
    // Message 2040: a still from the device's still stream.
    void TakeStillFromDevice();
    // Arms the next drawn frame as the still (capture modes 0 to 5).
    void ArmStreamStill(int captureMode);
    void SetCaptureMode(int captureMode) { m_captureMode = captureMode; }
    // A still armed and not yet taken is not taken (an image merge cancelled).
    void DisarmStreamStill() { m_armedStill = -1; }
    int CaptureModeValue() const { return m_captureMode; }
    bool Busy() const { return m_busy->Busy(); }
    // Frees the busy flag without a still (e.g. image merge on device-still models).
    void ClearBusy();
    // A laser picture is requested before the next still (scan panel, laser models).
    void RequestLaserCapture(bool on) { m_laserRequested = on; }

    // Zoom about the cursor (hardware key, messages 2043 and 2044) or to a value (slider).
    void ZoomAtCursor(double factor);
    void SetZoom(double zoom);
    double Zoom() const { return m_view.Zoom(); }

    // Rotation of the preview, degrees clockwise; each press adds 270.
    void RotateBy270();
    int Rotation() const { return m_rotation; }

    // The capture-region tracker (CameraTracker ShowFlag) and the seal box.
    void SetTrackerShown(bool shown);
    bool TrackerShown() const { return m_trackerShown; }
    QRect TrackerRect() const { return m_tracker; }
    void SetSealBox(const QRect& box, bool shown);
    QRect SealBox() const { return m_sealBox; }
    QRect ImageRect() const { return m_view.ImageRect().toAlignedRect(); }
    // The seal box and the tracker as the seal composition places them: relative to the
    // drawn picture's top-left corner, with the picture's drawn size as the reference.
    SealPlacementInput SealPlacementOnPreview() const;

    // Page-turn scanning (view mode 5).
    void StartPageTurnDetection(capture::PageTurnScanner::Hooks hooks);
    void StopPageTurnDetection();
    void PageTurnCaptureHandled();

    // Camera controls: property 1 exposure, 7 focus.
    bool ControlRange(int property, int* minimum, int* maximum) const;
    int ControlValue(int property) const;
    bool ControlAutomatic(int property) const;
    void SetExposureAutomatic(bool on);
    void SetExposure(int value);
    void SetFocusAutomatic(bool on);
    void ShowDriverProperties();
    // The laser projector (laser models).
    void SetLaser(bool on);
    bool LaserOn() const;

    // The recorder created with the window (null when recording is unavailable).
    QMVIDEOCAP Recorder() const { return m_recorder; }

    // Figures of the preview for tests and the benchmark.
    long long FramesDrawn() const { return m_framesDrawn; }
    long long FramesDropped() const { return m_mailbox.Dropped(); }
    QSize FrameSize() const { return QSize(m_frame.cols, m_frame.rows); }
    bool ShowingSearchText() const { return m_frame.empty(); }
    int OverlayCount() const { return int(m_quads.size()); }
    // Time the UI thread spent on frames (render, overlay, scaling and painting).
    long long UiFrameNanoseconds() const { return m_uiNanoseconds; }
    // The last drawn frame (rotated and colour-rendered).
    const cv::Mat& LastFrame() const { return m_frame; }

signals:
    void cameraChanged(bool present);
    void zoomChanged(double zoom);
    // A capture ended without a still (failure): capture controls return to idle.
    void captureFailed(const QString& reason);
    // The receiver is done with the still (busy released).
    void stillReleased();
    void frameDrawn();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct DeviceStillResult;
    struct StillRequest;
    static void StillCallback(QMDEVICE device, QMIMAGE still, int status, const char* reason, void* user);
    void RequestDeviceStill(int captureMode, int attempt);
    static void DeviceCallback(int kind, int index, int state, void* user);
    static void FrameCallback(QMDEVICE device, QMIMAGE frame, int frameNumber, void* user);
    void OnFrame(QMDEVICE device, QMIMAGE frame, int frameNumber);
    void DrawPendingFrame();
    void RenderDisplay();
    void DetectOverlay(const cv::Mat& frame);
    void OnDeviceArrived(int index);
    void OnDeviceRemoved(int index);
    int StartDevicePreview();
    void ReleaseDevice();
    void StreamStillFromFrame(const cv::Mat& frame);
    void DeviceStillDone(std::shared_ptr<DeviceStillResult> result);
    void PostStill(QImage still, int captureMode);
    void FailCapture(const QString& reason);
    capture::BusyRelease MakeBusyRelease();
    void ZoomAbout(QPointF anchor, double factor);
    void ShowZoomLabel();
    void LoadTracker();
    void SaveTracker();
    void JoinWorker();

    MainWindowHost* m_host = nullptr;
    QPointer<QObject> m_scanPanel;
    bool m_discovering = false;
    std::vector<QMDEVICE> m_devices;
    QMDEVICE m_device = 0;
    capture::CameraModel m_model;
    int m_format = 2;
    QMVIDEOCAP m_recorder = nullptr;

    // Shared with the library's thread.
    std::atomic<bool> m_framesPaused{false};  // while a device still is made
    std::atomic<bool> m_viewPaused{false};    // the scan view is not shown
    std::atomic<bool> m_dropFrames{false};  // view mode 2 (assist)
    std::atomic<int> m_focusAutoFrame{0};
    std::atomic<int> m_focusLockFrame{0};
    std::atomic<bool> m_laserRequested{false};
    capture::LatestFrameMailbox<cv::Mat> m_mailbox;
    capture::SnapshotSlot m_snapshots;
    std::shared_ptr<capture::StillBusyFlag> m_busy;

    // UI thread.
    capture::PreviewView m_view;
    int m_rotation = 0;
    cv::Mat m_frame;  // the last frame, rotated and colour-rendered
    QImage m_display;  // the visible part at window size
    QRect m_displayRect;
    std::vector<std::vector<QPointF>> m_quads;  // crop overlay in frame pixels
    int m_framesSinceDetection = 0;
    int m_captureMode = 3;
    int m_armedStill = -1;  // capture mode of an armed stream still
    bool m_trackerShown = false;
    QRect m_tracker;
    int m_paintsUntilTracker = 5;
    bool m_sealShown = false;
    QRect m_sealBox;
    capture::DragTarget m_dragTarget = capture::DragTarget::None;
    int m_pointType = capture::kPointNone;
    QPoint m_dragStart;
    QRect m_dragStartBox;
    int m_zoomLabelTicks = 0;
    int m_timer = 0;
    long long m_framesDrawn = 0;
    long long m_uiNanoseconds = 0;
    std::unique_ptr<capture::PageTurnScanner> m_scanner;
    bool m_deviceStillPending = false;  // a device still request awaits its answer
    std::thread m_worker;  // device stills and preview restarts
    std::atomic<bool> m_workerBusy{false};
};

}  // namespace qm
