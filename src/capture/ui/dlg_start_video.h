#pragma once

#include <QDialog>

#include "capture/ui/capture_panels.h"

class QComboBox;
class QLineEdit;
class QSlider;

namespace qm {

// The recording settings: format, size, frame rate, compression and output folder,
// with start and stop buttons that record like the scan panel's.
class CDlg_StartVideo : public QDialog {
    Q_OBJECT
public:
    CDlg_StartVideo(const ScanViewPanels& panels, QWidget* parent = nullptr);
    ~CDlg_StartVideo() override;

    QComboBox* FormatBox() const { return m_format; }
    QComboBox* SizeBox() const { return m_size; }
    QSlider* FrameRateSlider() const { return m_frameRate; }

private:
    void Store();
    ScanViewPanels m_panels;
    QComboBox* m_format;
    QComboBox* m_size;
    QSlider* m_frameRate;
    QSlider* m_compression;
    QLineEdit* m_folder;
};

}  // namespace qm
