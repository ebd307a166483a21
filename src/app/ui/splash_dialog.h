#pragma once

#include <QDialog>
#include <QPixmap>

namespace qm {

// The start-up picture, shown for about two seconds.
class CDlg_Splash : public QDialog {
    Q_OBJECT
public:
    explicit CDlg_Splash(QWidget* parent = nullptr);

    // Ticks of the 500 ms timer, shared by the process; the splash closes on the first
    // tick at which it already counts more than 2 (the fourth, about two seconds).
    static int TickCount();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPixmap m_picture;
};

}  // namespace qm
