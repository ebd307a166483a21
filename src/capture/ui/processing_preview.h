#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

#include <opencv2/core.hpp>

#include "jobs/preview/flat_preview_job.h"
#include "pipeline/capture/image_merge.h"

class QLabel;
class QSlider;

namespace qm {

class AppModel;
class CDlg_Waitting;
class MainWindowHost;

// The flattening options and final texts of the processing preview's job, from the
// settings and the language texts (read on the interface thread).
FlatPreviewSetup ProcessingPreviewSetup(const AppModel& model);

// Runs the processing preview's job (job mode 17: "~Temp/Source.jpg" flattened at
// preview size into "Left.jpg" and "Right.jpg") in the waiting window over `parent`.
// `prepare` sees the window before it runs. True when the left page was written and
// the operator did not cancel.
bool RunProcessingPreviewJob(QWidget* parent, MainWindowHost* host, const QString& source, const QString& left,
                             const QString& right, const std::function<void(CDlg_Waitting&)>& prepare = {});

// The threshold preview of the flattened pages: a slider sets the background-removal
// strength shown on both pages.
class CDlg_FlatPreview : public QDialog {
    Q_OBJECT
public:
    CDlg_FlatPreview(const QString& left, const QString& right, QWidget* parent = nullptr);
    void SetThreshold(int value);

private:
    cv::Mat m_left, m_right;
    QLabel* m_view;
    QSlider* m_slider;
};
void ShowFlatPreviewWindow(QWidget* parent, MainWindowHost* host, const QString& source, const QString& left,
                           const QString& right);

// Two stills side by side or one above the other with a gap; confirm appends the merged
// picture to the selected book.
class CDlg_ImageMerge : public QDialog {
    Q_OBJECT
public:
    CDlg_ImageMerge(MainWindowHost* host, const QString& first, const QString& second, QWidget* parent = nullptr);
    void SetLayout(capture::MergeLayout layout);
    void SetGap(int gap);
    // Builds the merged picture at full size and hands it to the selected book.
    bool Confirm();
    cv::Mat Merged() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MainWindowHost* m_host;
    cv::Mat m_first, m_second;
    capture::MergeLayout m_layout = capture::MergeLayout::SideBySide;
    int m_gap = 0;
    QImage m_preview;
    QSlider* m_slider;
    void Rebuild();
};
void ShowImageMergeWindow(QWidget* parent, MainWindowHost* host, const QString& first, const QString& second);

}  // namespace qm
