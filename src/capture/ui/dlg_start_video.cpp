/*
 * Builds a form of recording settings from the stored application settings and writes the controls
 * back to them. The constructor seeds each control, asking the camera for its frame rate when one
 * is open. Store is the single way back: it runs when recording is started and again when the
 * dialog is destroyed, so closing the dialog by any route keeps the edits. Starting and stopping
 * are passed on to the scan operator panel, which also tells the destructor whether a recording is
 * still running.
 */
#include "capture/ui/dlg_start_video.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "capture/ui/dlg_camera.h"
#include "controls/host/main_window_host.h"
#include "core/base/stored_number.h"
#include "library/model/app_model.h"
#include "pipeline/capture/recording_rules.h"

namespace qm {

CDlg_StartVideo::CDlg_StartVideo(const ScanViewPanels& panels, QWidget* parent) : QDialog(parent), m_panels(panels)
{
    setObjectName(QStringLiteral("CDlg_StartVideo"));
    AppSettings& s = panels.host->Model().settings;
    // Captions come from the MainDialog section of the text table; a key that yields an empty text
    // falls back to the English wording given here, so no label is left blank.
    auto text = [&](const char* key, const char* fallback) {
        const QString t = panels.host->Model().texts.Text(QStringLiteral("MainDialog"), QString::fromLatin1(key));
        return t.isEmpty() ? QString::fromLatin1(fallback) : t;
    };
    setWindowTitle(text("Lbl_RecordSetting", "Video recording"));
    auto* form = new QFormLayout(this);
    m_format = new QComboBox(this);
    m_format->addItems(capture::RecordingFormats());
    m_format->setCurrentIndex(capture::ChoiceIndex(capture::RecordingFormats(), s.Format));
    form->addRow(text("VideoFormat", "Video format"), m_format);
    m_size = new QComboBox(this);
    const bool camera = panels.camera && panels.camera->HasOpenCamera();
    // Without a camera the size list stays empty. Store relies on this and then leaves the stored
    // size as it is.
    if (camera) {
        m_size->addItems(capture::RecordingSizes());
        m_size->setCurrentIndex(capture::ChoiceIndex(capture::RecordingSizes(), s.Size));
    }
    form->addRow(text("VideoSize", "Video size"), m_size);
    m_frameRate = new QSlider(Qt::Horizontal, this);
    const int cameraRate = camera ? qmGetFrameRate(panels.camera->Device()) : 30;
    // The upper bound is held at 1 or more, so a camera that reports 0 gives the valid range 1 to
    // 1. The stored rate is clamped into the same range: a stored 60 with a 30 fps camera shows
    // 30, and 30 is what Store then saves.
    m_frameRate->setRange(1, std::max(1, cameraRate));
    m_frameRate->setValue(std::clamp(TextToInt(s.FrameRate), 1, std::max(1, cameraRate)));
    form->addRow(QStringLiteral("fps"), m_frameRate);
    m_compression = new QSlider(Qt::Horizontal, this);
    m_compression->setRange(0, 4);
    m_compression->setValue(std::clamp(TextToInt(s.CompressionRatio), 0, 4));
    form->addRow(QStringLiteral("Compression"), m_compression);
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(s.SavePath.isEmpty() ? QDir::homePath() : s.SavePath, this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    form->addRow(QStringLiteral("Folder"), folderRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const bool chinese = m_panels.host->Model().settings.LanguageMode == QStringLiteral("中文");
        const QString folder = QFileDialog::getExistingDirectory(
            this, chinese ? QString() : QStringLiteral("Select the video file output path"), m_folder->text());
        // Cancelling the folder dialog returns an empty string, and the folder entered before is
        // kept.
        if (!folder.isEmpty()) m_folder->setText(folder);
    });
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(text("StartVideo", "Start recording"), this);
    auto* stop = new QPushButton(text("StopVideo", "Stop recording"), this);
    buttons->addWidget(start);
    buttons->addWidget(stop);
    form->addRow(buttons);
    connect(start, &QPushButton::clicked, this, [this] {
        // The settings are written before recording starts, so whatever reads them from then on
        // finds the values on screen.
        Store();
        m_panels.scanOperator->StartRecording();
    });
    connect(stop, &QPushButton::clicked, this, [this] { m_panels.scanOperator->StopRecording(); });
}

// The child controls are still alive here, because Qt deletes children in the base class
// destructor that runs after this body. That is what lets Store read them.
CDlg_StartVideo::~CDlg_StartVideo()
{
    Store();
    // Closing while recording stops the recorder.
    if (m_panels.scanOperator && m_panels.scanOperator->IsRecording()) m_panels.scanOperator->StopRecording();
}

void CDlg_StartVideo::Store()
{
    AppSettings& s = m_panels.host->Model().settings;
    s.Format = m_format->currentText();
    // An empty list has an empty current text, which would wipe the stored size if it were copied.
    if (m_size->count() > 0) s.Size = m_size->currentText();
    s.FrameRate = QString::number(m_frameRate->value());
    s.CompressionRatio = QString::number(m_compression->value());
    s.SavePath = m_folder->text();
    m_panels.host->Model().SaveSettings();
}

}  // namespace qm
