#pragma once

#include <QObject>

class QSocketNotifier;

namespace qm {

// Turns SIGTERM and SIGINT (the desktop session ending, Ctrl+C in a terminal) into a
// Qt signal on the UI thread, so the program shuts down in order and saves its work.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qm
