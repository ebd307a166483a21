#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <optional>

namespace qm {

// The pen's screen colour picker: a snapshot of the whole desktop covers the screen and
// the colour under the cursor is taken when the left button is released. Where the
// desktop refuses screen capture (Wayland, or an empty grab) a colour dialog stands in.
class CDlg_ColorPicker : public QDialog {
    Q_OBJECT
public:
    // `snapshot` is the desktop picture to pick from.
    CDlg_ColorPicker(const QImage& snapshot, QWidget* parent = nullptr);

    // The colour read last (COLORREF, 0x00BBGGRR).
    std::uint32_t Colour() const { return m_colour; }
    // The colour of the snapshot at a point of this window.
    std::uint32_t ColourAt(QPoint point) const;

    // Takes a snapshot and lets the operator pick; with no snapshot possible, the colour
    // dialog. Empty when cancelled. `usedFallback` tells which was used.
    static std::optional<std::uint32_t> Pick(QWidget* parent, std::uint32_t initial, bool* usedFallback = nullptr);
    // A snapshot of the desktop, or a null picture where capture is refused.
    static QImage GrabDesktop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_snapshot;
    std::uint32_t m_colour = 0;
};

}  // namespace qm
