#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace qm {

// One running program per user. The first start holds a lock file and listens on a
// local socket; a later start finds the lock taken, asks the running program through
// the socket to come to the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the lock and the socket; both live in `runtimeDir` (by default the
    // user's runtime folder, $XDG_RUNTIME_DIR).
    explicit SingleInstance(const QString& key, const QString& runtimeDir = {});
    ~SingleInstance() override;

    // True when this process is the first: it now owns the key. False when another
    // process runs; that one has been asked to show itself (`activationSent`).
    bool Claim();
    bool activationSent() const { return m_activationSent; }

    // The socket path used for `key`.
    const QString& ServerPath() const { return m_serverPath; }

signals:
    // A later start asked this (first) process to come to the front.
    void activationRequested();

private:
    bool SendActivation();

    QString m_serverPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_activationSent = false;
};

}  // namespace qm
