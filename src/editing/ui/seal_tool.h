#pragma once

#include <QRect>

#include <functional>

#include <opencv2/core.hpp>

#include "editing/ui/tool_panel.h"

class QCheckBox;
class QLineEdit;
class QSlider;

namespace qm {

struct SealCompositionState;

// The seal tool: loads a seal picture, places its box on the live camera picture and
// switches its composition into captured pages on and off.
class CDlg_AddStempel : public ToolPanel {
    Q_OBJECT
public:
    enum ControlId : int {
        IdDelete = 1002, IdOk = 1115, IdPath = 1116, IdOpen = 1118, IdShow = 1119, IdClose = 1120, IdSize = 1126,
    };
    static constexpr int kInitialPercent = 50;
    static constexpr int kMinPercent = 10;
    static constexpr int kMaxPercent = 200;
    // Where a new seal box is placed on the live picture.
    static constexpr QPoint kBoxOrigin{110, 0};

    // What the tool reaches of the live preview: its seal box (read and set with its
    // shown flag) and the operator messages.
    struct Hooks {
        std::function<QRect()> sealBox;
        std::function<void(const QRect& box, bool shown)> setSealBox;
        std::function<void(const QString& text)> message;
    };

    CDlg_AddStempel(const UiTexts* texts, Hooks hooks, QWidget* parent = nullptr);

    // Deletes any seal, checks and loads the file; shows the message of a refused file.
    bool Import(const QString& path);
    // Releases the seal picture and takes its box off the live picture.
    void DeleteSeal();
    // The show box; without a seal it stays off and says so.
    void SetShown(bool shown);
    // The drawn size in percent (at least 10); 50 draws the seal at its placing size.
    void SetSizePercent(int percent);

    bool HasSeal() const { return !m_seal.empty(); }
    const cv::Mat& Seal() const { return m_seal; }
    bool Shown() const { return HasSeal() && m_shown; }
    int SizePercent() const { return m_percent; }
    // The box size at 50 %: the seal's size divided by its width's factor.
    QSize BaseSize() const { return m_baseSize; }
    // Copies the seal, the show box and the switch into the composition state.
    void FillSealState(SealCompositionState& state) const;

private:
    void OpenFile();
    void PlaceBox(QPoint topLeft);

    Hooks m_hooks;
    QLineEdit* m_path;
    QCheckBox* m_show;
    QSlider* m_size;
    cv::Mat m_seal;
    QSize m_baseSize;
    bool m_shown = false;
    int m_percent = kInitialPercent;
};

}  // namespace qm
