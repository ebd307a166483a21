/*
 * Builds the messages about trouble with the library's files. The functions keep no state and
 * touch no file: they take paths, names and reasons, pick the language through one shared helper
 * and return the finished text. Several texts promise how the program behaves, so a change to
 * loading, saving or removal needs the matching words changed in both languages.
 */
#include "library/actions/library_messages.h"

namespace qm {
namespace {

// The comparison is exact, and both Chinese modes get the same wording. Another value, including
// an empty one, gives English.
bool Chinese(const QString& languageMode) {
    return languageMode == QStringLiteral("中文") || languageMode == QStringLiteral("繁体");
}

}  // namespace

// Both values go into a single arg() call, which fills the places in one pass. With two chained
// calls, a path containing "%2" would have that part replaced by the reason.
QString UnreadableIndexMessage(const QString& path, const QString& reason, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("无法读取书库索引（设置文件）：\n%1\n原因：%2\n文件保持原样。本次运行不显示书库，"
                              "也不会覆盖该文件。请检查文件权限或磁盘后重新启动程序。")
            .arg(path, reason);
    return QStringLiteral("The library index (settings file) cannot be read:\n%1\nReason: %2\nThe file is left "
                          "untouched. This run shows no library and will not save over the file. Check the file's "
                          "permissions or the disk, then start the program again.")
        .arg(path, reason);
}

// Two different messages share this function: with an empty keptAs it names the original path and
// says changes cannot be saved, otherwise it names only the kept copy and the path is not shown.
QString BrokenIndexMessage(const QString& path, const QString& keptAs, const QString& languageMode) {
    const bool chinese = Chinese(languageMode);
    if (keptAs.isEmpty()) {
        return chinese ? QStringLiteral("无法读取设置文件：\n%1\n本次运行的更改不会被保存。").arg(path)
                       : QStringLiteral("The settings file could not be read:\n%1\nChanges made in this run "
                                        "cannot be saved.")
                             .arg(path);
    }
    return chinese ? QStringLiteral("设置文件已损坏，已另存为：\n%1\n程序已使用新的设置文件继续运行。").arg(keptAs)
                   : QStringLiteral("The settings file was damaged and has been kept as:\n%1\nThe program "
                                    "continues with a new settings file.")
                         .arg(keptAs);
}

// The text says that each save tries again and that the message appears once. Nothing here
// enforces either, so the caller has to keep both true.
QString SaveFailedMessage(const QString& path, const QString& reason, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("无法保存书库索引：\n%1\n原因：%2\n最近的更改尚未保存。程序会在每次保存时重试；"
                              "此消息只显示一次。")
            .arg(path, reason);
    return QStringLiteral("The library index cannot be saved:\n%1\nReason: %2\nYour latest changes are not stored "
                          "yet. The program tries again at every save; this message is shown once.")
        .arg(path, reason);
}

// The promise that no page records are removed while the folder is missing has to hold in the code
// that cleans up records.
QString LibraryFolderMissingMessage(const QString& folder, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("找不到书库文件夹：\n%1\n如果它在未连接的磁盘上，请连接该磁盘。"
                              "在找到它之前，不会删除任何页面记录。")
            .arg(folder);
    return QStringLiteral("The library folder cannot be found:\n%1\nIf it is on a disk that is not connected, "
                          "connect it. No page records are removed while it is missing.")
        .arg(folder);
}

// The name fills the first place and the folder the second. Both are plain strings, so swapped
// arguments would compile and show a wrong message.
QString BookFolderMissingMessage(const QString& bookName, const QString& folder, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("找不到书籍“%1”的文件夹：\n%2\n它的页面记录被保留。").arg(bookName, folder);
    return QStringLiteral("The folder of the book \"%1\" cannot be found:\n%2\nIts page records are kept.")
        .arg(bookName, folder);
}

QString UnusableOutputDirMessage(const QString& outputDir, const QString& languageMode) {
    // An empty setting is shown as "-", so the quotes or brackets around it are not left blank; a
    // relative one such as "books" is shown as it stands.
    const QString shown = outputDir.isEmpty() ? QStringLiteral("-") : outputDir;
    if (Chinese(languageMode))
        return QStringLiteral("设置文件中的书库文件夹“%1”在本机上不可用，请选择书库文件夹。").arg(shown);
    return QStringLiteral("The library folder in the settings file (%1) cannot be used on this computer. "
                          "Please choose the library folder.")
        .arg(shown);
}

// For a removal whose index save failed: the folder named here is still whole, unlike in the next
// message, where deletion was tried and some files remain.
QString RemoveNotSavedMessage(const QString& name, const QString& folder, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("“%1”已从书库中移除，但书库索引无法保存，因此其文件夹被保留：\n%2").arg(name, folder);
    return QStringLiteral("\"%1\" was taken out of the library, but the library index could not be saved, so its "
                          "folder was kept:\n%2")
        .arg(name, folder);
}

// The folder is named so that the operator can find the remaining files, since the node is no
// longer in the library.
QString RemoveFilesLeftMessage(const QString& name, const QString& folder, const QString& languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("“%1”已从书库中移除，但其文件夹中的部分文件无法删除：\n%2").arg(name, folder);
    return QStringLiteral("\"%1\" was taken out of the library, but some files of its folder could not be "
                          "deleted:\n%2")
        .arg(name, folder);
}

}  // namespace qm
