/*
 * Asks the desktop's file manager over the session bus to select the file, without waiting for the
 * reply, and opens the containing folder instead when there is no bus or the call fails.
 */
#include "pipeline/ui/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qm {

void ShowInFileManager(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // Captures the folder by value because the reply handler runs after this function has
    // returned.
    const auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The watcher has no parent, so the finished handler deletes it. No answer within 3000 ms
    // arrives as an error and also opens the folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [openFolder](QDBusPendingCallWatcher* done) {
        if (done->isError()) openFolder();
        done->deleteLater();
    });
}

}  // namespace qm
