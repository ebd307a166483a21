/*
 * Shows a modal start-up picture that a repeating 500 ms timer closes through accept(), so the
 * caller's exec() returns by itself.
 */
#include "app/ui/splash_dialog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "controls/skin_path.h"

namespace qm {
namespace {

int g_ticks = 0;
const QSize kSizeWithoutPicture(520, 320);

}  // namespace

int CDlg_Splash::TickCount() { return g_ticks; }

CDlg_Splash::CDlg_Splash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(SkinPath(QStringLiteral("startup/Startup.jpg"))) {
    setObjectName(QStringLiteral("CDlg_Splash"));
    setFixedSize(m_picture.isNull() ? kSizeWithoutPicture : m_picture.size());
    // rect() must already have its final size here, so setFixedSize comes first.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    startTimer(500);
}

void CDlg_Splash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(70, 70, 70));
    if (!m_picture.isNull()) painter.drawPixmap(0, 0, m_picture);
}

void CDlg_Splash::timerEvent(QTimerEvent*) {
    // The count is not reset: a second splash in the process closes at its first tick.
    if (g_ticks > 2) {
        accept();
        return;
    }
    ++g_ticks;
}

}  // namespace qm
