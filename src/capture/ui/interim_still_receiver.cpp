/*
 * Takes the still messages posted to this label, keeps the latest picture with its resolution, and
 * shows a thumbnail card for four seconds. Handling is done in event, which frees the camera's
 * busy flag as soon as the still's data is copied out; timerEvent hides the card again. A new
 * still replaces the card and restarts the four seconds.
 */
#include "capture/ui/interim_still_receiver.h"

#include <QPainter>
#include <QTimerEvent>

#include "imaging/log/qm_log.h"
#include "pipeline/capture/still_handover.h"

namespace qm {

InterimStillReceiver::InterimStillReceiver(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InterimStillReceiver"));
    setStyleSheet(QStringLiteral("background: rgba(20,20,22,220); color: white; border: 1px solid #888; padding: 4px;"));
    setAlignment(Qt::AlignCenter);
    hide();
}

bool InterimStillReceiver::event(QEvent* e)
{
    const int type = static_cast<int>(e->type());
    if (type < MsgStillInsertBefore || type > MsgStillAppend) return QLabel::event(e);
    // A message in the still range that carries no handover event is consumed without effect and
    // does not reach QLabel.
    auto* still = dynamic_cast<capture::StillHandoverEvent*>(e);
    if (!still) return true;
    m_last = still->Image();
    m_dpiX = still->DpiX();
    m_dpiY = still->DpiY();
    m_message = type;
    ++m_received;
    // Released once picture, resolution and message are held in members, and before the slower
    // scaling and drawing, so the camera does not wait for the card.
    still->ReleaseBusy();
    qmWriteInfo(2, "(%s) still %dx%d at %dx%d dpi (message %d)", "InterimStillReceiver::OnStill", m_last.width(),
                m_last.height(), m_dpiX, m_dpiY, type);
    QImage thumb = m_last.scaled(QSize(220, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Leaves a 4 pixel margin and a text strip below. A 2200 x 1600 still gives a 220 x 160
    // thumbnail and a 228 x 190 card, with the text between y 166 and 188.
    QImage card(thumb.width() + 8, thumb.height() + 30, QImage::Format_RGB32);
    card.fill(QColor(20, 20, 22));
    QPainter p(&card);
    p.drawImage(4, 4, thumb);
    p.setPen(Qt::white);
    p.drawText(QRect(0, thumb.height() + 6, card.width(), 22), Qt::AlignCenter,
               QStringLiteral("%1 x %2, %3 x %4 dpi").arg(m_last.width()).arg(m_last.height()).arg(m_dpiX).arg(m_dpiY));
    p.end();
    setPixmap(QPixmap::fromImage(card));
    resize(card.size() + QSize(10, 10));
    if (parentWidget()) move(parentWidget()->width() - width() - 320, 60);
    show();
    raise();
    // Without stopping the earlier timer, it would hide the new card too soon. Id 0 means that no
    // timer runs.
    if (m_hideTimer) killTimer(m_hideTimer);
    m_hideTimer = startTimer(4000);
    emit stillReceived();
    return true;
}

void InterimStillReceiver::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_hideTimer) return QLabel::timerEvent(e);
    killTimer(m_hideTimer);
    m_hideTimer = 0;
    hide();
}

}  // namespace qm
