#include "app/instance/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace qm {
namespace {

constexpr char kActivate[] = "activate\n";

}  // namespace

SingleInstance::SingleInstance(const QString& key, const QString& runtimeDir) {
    QString dir = runtimeDir;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    // Per user: the runtime folder is the user's own, and the name carries the user id.
    const QString base = dir + u'/' + key + u'-' + QString::number(getuid());
    m_serverPath = base + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);  // a lock left by a crashed process is taken over through its PID
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("activate")) emit activationRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() {
    m_server.close();
    if (m_lock && m_lock->isLocked()) m_lock->unlock();
}

bool SingleInstance::Claim() {
    if (m_lock->tryLock(0)) {
        QLocalServer::removeServer(m_serverPath);  // a socket file left by a crashed run
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(m_serverPath);
        return true;
    }
    m_activationSent = SendActivation();
    return false;
}

bool SingleInstance::SendActivation() {
    // The first program may still be starting: give it a moment to listen.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QLocalSocket socket;
        socket.connectToServer(m_serverPath);
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
            socket.flush();
            socket.waitForBytesWritten(1000);
            socket.waitForDisconnected(1000);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

}  // namespace qm
