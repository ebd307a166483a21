#pragma once

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <map>
#include <thread>

#include "controls/panel_widget.h"
#include "pipeline/capture/page_turn_scanner.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;

namespace qm {

class CDlg_Camera;
class CDlg_CameraSetting;
class CDlg_ScanOperator;
class CDlg_AutoScanPage;
class CDlg_CameraScale;
class CDlg_Waitting;
class MainWindowHost;

// The panels of the scan view, which call each other directly.
struct ScanViewPanels {
    MainWindowHost* host = nullptr;
    CDlg_Camera* camera = nullptr;
    CDlg_CameraScale* scale = nullptr;
    CDlg_CameraSetting* settings = nullptr;
    CDlg_ScanOperator* scanOperator = nullptr;
    CDlg_AutoScanPage* autoScan = nullptr;
};

// Connects the scan view's panels to each other and to the host.
void ConnectScanView(const ScanViewPanels& panels);

// The zoom bar under the live view: track bar 1052, positions 0...16 = zoom 1.2^n.
class CDlg_CameraScale : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_CameraScale(QWidget* parent = nullptr);
    void Connect(const ScanViewPanels& panels);
    QSlider* Slider() const { return m_slider; }
    // The zoom changed elsewhere: moves the slider without feeding back.
    void FollowZoom(double zoom);

private:
    QSlider* m_slider;
    ScanViewPanels m_panels;
};

// The capture settings beside the live view.
class CDlg_CameraSetting : public PanelWidget {
    Q_OBJECT
public:
    enum Id : int {
        IdRefocus = 1009, IdRotate = 1006, IdStartVideo = 1010, IdStopVideo = 1011, IdPreviewBg = 1014,
        IdAutoScan = 1016, IdImageMerge = 1017, IdDoublePage = 1020, IdSinglePage = 1019, IdDeskew = 1021,
        IdBook = 1024, IdDocument = 1028, IdMinus14 = 1026, IdMinus12 = 1025, IdColour = 1076, IdGrey = 1077,
        IdBlackWhite = 1078, IdRemoveBg = 1079, IdWhitePaperSeal = 1080, IdSingleDeskew = 1083,
        IdMultiDeskew = 1094, IdAppend = 1007, IdInsertBefore = 1040, IdInsertAfter = 1041, IdReplace = 1042,
        IdSeal = 1114,
    };
    explicit CDlg_CameraSetting(QWidget* parent = nullptr);
    void Connect(const ScanViewPanels& panels);
    // Reads the radios and boxes from the settings.
    void LoadFromSettings();
    QAbstractButton* Control(int id) const;
    // The capture mode of the insertion radios (-1 none checked).
    int CaptureModeFromRadios() const;
    // Processing type re-read from its radios.
    int ProcessType() const;
    void ChooseProcessType(int type);
    void ApplyExposurePreset(int id);

private:
    QAbstractButton* Add(QAbstractButton* button, int id);
    void Save();
    ScanViewPanels m_panels;
    std::map<int, QAbstractButton*> m_controls;
};

// The capture buttons under the live view; receives the stills of the processing
// preview (2038) and of the image merge (2045).
class CDlg_ScanOperator : public PanelWidget {
    Q_OBJECT
public:
    enum Id : int {
        IdScan = 1011, IdLeave = 1006, IdRotate = 1007, IdRefocus = 1013, IdTracker = 1012, IdPreview = 1014,
        IdAutoScan = 1018, IdStartVideo = 1009, IdStopVideo = 1010, IdVideoSetting = 1019,
    };
    explicit CDlg_ScanOperator(QWidget* parent = nullptr);
    ~CDlg_ScanOperator() override;
    void Connect(const ScanViewPanels& panels);

    void PressScanButton();  // 1011 and message 2037
    void StartRecording();   // 1009 and message 2041
    void StopRecording();    // 1010 and message 2042
    void Refocus();
    void StartPageTurnScanning();
    void StopPageTurnScanning();
    void SetBtnScanState(bool photographing);
    bool Photographing() const { return m_photographing; }
    bool IsRecording() const { return !m_recordFile.isEmpty(); }
    int ScanPresses() const { return m_scanPresses; }
    int MergeCounter() const { return m_mergeCounter; }
    // Drops an image merge that waits for its second still (the main window's home
    // button): the first still is deleted and the next still is a page capture again.
    void CancelImageMerge();
    QAbstractButton* Control(int id) const;
    QString ElapsedLabel() const;

    // Replaceable in tests: the processing preview's job and its window. The job runs as
    // job mode 17 in the waiting window; `prepareJobWindow` sees that window before it
    // runs (a test presses its Esc button).
    std::function<bool(const QString& source, const QString& left, const QString& right)> runPreviewJob;
    std::function<void(CDlg_Waitting&)> prepareJobWindow;
    std::function<void(const QString& source, const QString& left, const QString& right)> showFlatPreview;
    std::function<void(const QString& first, const QString& second)> showImageMerge;

signals:
    // The stills an image merge holds changed: 1 after the first, 0 when merged or dropped.
    void mergeStepChanged(int step);

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QAbstractButton* Add(QAbstractButton* button, int id);
    void ProcessingPreviewStill(QEvent* event);
    void ImageMergeStill(QEvent* event);
    void ShowRecordingControls(bool recording);
    ScanViewPanels m_panels;
    std::map<int, QAbstractButton*> m_controls;
    QLabel* m_time = nullptr;
    bool m_photographing = false;
    int m_scanPresses = 0;
    int m_mergeCounter = 0;
    QDateTime m_recordStart;
    QString m_recordFile;
    int m_recordTimer = 0;
    std::thread m_refocus;
};

// The page-turn capture panel: status text, progress 0...30, exit.
class CDlg_AutoScanPage : public PanelWidget {
    Q_OBJECT
public:
    explicit CDlg_AutoScanPage(QWidget* parent = nullptr);
    void Connect(const ScanViewPanels& panels);
    void SetStatus(const QString& text, const QColor& colour);
    void ShowStatus(capture::AutoScanStatus status);
    void SetProgress(int value);  // clamped to 0...30
    int Progress() const;
    QString StatusText() const;

private:
    ScanViewPanels m_panels;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_exit;
};

}  // namespace qm
