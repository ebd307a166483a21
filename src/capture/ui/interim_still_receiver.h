#pragma once

#include <QImage>
#include <QLabel>

namespace qm {

// Until the page list takes stills, this receiver shows each still (size and
// resolution) in a small overlay and frees the camera for the next one. Nothing is
// written: the still is only shown.
class InterimStillReceiver : public QLabel {
    Q_OBJECT
public:
    explicit InterimStillReceiver(QWidget* parent = nullptr);
    const QImage& LastStill() const { return m_last; }
    int LastDpiX() const { return m_dpiX; }
    int LastDpiY() const { return m_dpiY; }
    int LastMessage() const { return m_message; }
    int Received() const { return m_received; }

signals:
    void stillReceived();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QImage m_last;
    int m_dpiX = 0;
    int m_dpiY = 0;
    int m_message = 0;
    int m_received = 0;
    int m_hideTimer = 0;
};

}  // namespace qm
