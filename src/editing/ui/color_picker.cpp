/*
 * Shows a desktop snapshot over the screen and reads the colour of the pixel under the cursor.
 * Pick runs the whole sequence: it grabs the desktop before the picker window exists, so the
 * window is not in its own picture, and turns to QColorDialog when the grab is null. Mouse events
 * store the colour in m_colour, which Pick reads once the dialog has been accepted.
 */
#include "editing/ui/color_picker.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace qm {
namespace {

// Red goes into the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
std::uint32_t ToColourRef(QColor colour) {
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) | (std::uint32_t(colour.blue()) << 16);
}

}  // namespace

CDlg_ColorPicker::CDlg_ColorPicker(const QImage& snapshot, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_snapshot(snapshot) {
    // Without tracking, move events would arrive only while a button is held down.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
}

std::uint32_t CDlg_ColorPicker::ColourAt(QPoint point) const {
    // Keeps the divisions below from a zero size and the clamps from an upper bound of -1; the
    // last colour stands.
    if (m_snapshot.isNull() || width() <= 0 || height() <= 0) return m_colour;
    // The snapshot is drawn over the whole window; read the pixel drawn under the point.
    const int x = std::clamp(int(qint64(point.x()) * m_snapshot.width() / width()), 0, m_snapshot.width() - 1);
    // The snapshot may have more pixels than the window: with 2160 rows on a height of 1080, y =
    // 100 reads row 200. A point below the window is held to row 2159.
    const int y = std::clamp(int(qint64(point.y()) * m_snapshot.height() / height()), 0, m_snapshot.height() - 1);
    return ToColourRef(m_snapshot.pixelColor(x, y));
}

void CDlg_ColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), m_snapshot);
}

void CDlg_ColorPicker::mouseMoveEvent(QMouseEvent* event) { m_colour = ColourAt(event->position().toPoint()); }

// Reads the colour again at the release point, since no move event need have come from there.
void CDlg_ColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_colour = ColourAt(event->position().toPoint());
    accept();
}

void CDlg_ColorPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) reject();
}

QImage CDlg_ColorPicker::GrabDesktop() {
    // Wayland gives clients no picture of other windows; an empty grab means the same.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // The same primary screen that the constructor covers, so picture and window show the same
    // area.
    const QPixmap grab = screen->grabWindow(0);
    return grab.isNull() ? QImage() : grab.toImage();
}

std::optional<std::uint32_t> CDlg_ColorPicker::Pick(QWidget* parent, std::uint32_t initial, bool* usedFallback) {
    const QImage snapshot = GrabDesktop();
    if (usedFallback) *usedFallback = snapshot.isNull();
    if (snapshot.isNull()) {
        // Unpacks the initial colour, red from the low byte; only the dialog starts from it, the
        // snapshot picker does not.
        const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
        const QColor chosen = QColorDialog::getColor(
            start, parent,
            QObject::tr("This desktop does not allow reading the screen; choose the colour here"));
        // QColorDialog reports a cancel as an invalid colour.
        if (!chosen.isValid()) return std::nullopt;
        return ToColourRef(chosen);
    }
    CDlg_ColorPicker picker(snapshot, parent);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.Colour();
}

}  // namespace qm
