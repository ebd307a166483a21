#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

#include <opencv2/core.hpp>

#include "pipeline/capture/image_merge.h"

class QLabel;
class QSlider;

namespace qm {

class MainWindowHost;

// The processing preview's job (flattening at preview size of "~Temp/Source.jpg" into
// "Left.jpg" and "Right.jpg"). Until the job runner takes it, it runs on a worker thread
// behind a plain modal progress dialog. True when the left page was written.
std::function<bool(const QString&, const QString&, const QString&)> RunProcessingPreviewJob(QWidget* parent,
                                                                                              MainWindowHost* host);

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
