/*
 * Settles once per process which folder holds the installed data and which one takes written
 * files, then builds the other paths by plain string joining. CurrentProgramFolder gathers the
 * executable's folder, the environment override and the user data folder and hands them to
 * ResolveProgramFolder. The path helpers read its cached result and add no separator, so both
 * folders must end in a slash.
 */
#include "core/base/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm {
namespace {

QString withSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}

bool isWritableDir(const QString& dir) {
    QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

QString executableDir() {
    // applicationDirPath needs an application object; before one exists, the kernel's link to the
    // running binary gives the folder.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

ProgramFolder ResolveProgramFolder(const QString& exeDir, const QString& overrideDir,
                                   const QString& userDataDir) {
    if (!overrideDir.isEmpty()) {
        QDir().mkpath(overrideDir);
        const QString dir = withSlash(QDir(overrideDir).absolutePath());
        // Data still comes from beside the executable when the override folder has none.
        ProgramFolder folder{dir, dir};
        // The inner call passes an empty override, so it cannot recurse again. Only its data
        // folder is kept, though it may also create userDataDir.
        if (!QFileInfo(dir + "resource").isDir()) folder.dataDir = ResolveProgramFolder(exeDir, {}, userDataDir).dataDir;
        return folder;
    }
    const QString exe = withSlash(QDir(exeDir).absolutePath());
    // Having the resources is not enough: a read-only executable folder falls through, so that
    // writes go to userDataDir.
    if (QFileInfo(exe + "resource").isDir() && isWritableDir(exe)) return {exe, exe};

    // Installed into a prefix: <prefix>/bin/quillmere with data in <prefix>/share/quillmere.
    QString data = withSlash(QDir(exe + "../share/quillmere").absolutePath());
    // With exeDir /usr/bin the candidate is /usr/share/quillmere/; without a resource folder in
    // it, data falls back to /usr/bin/.
    if (!QFileInfo(data + "resource").isDir()) data = exe;
    QDir().mkpath(userDataDir);
    return {data, withSlash(QDir(userDataDir).absolutePath())};
}

const ProgramFolder& CurrentProgramFolder() {
    // The environment is read on the first call only; later changes to it have no effect.
    static const ProgramFolder folder = [] {
        QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (userData.isEmpty()) userData = QDir::homePath() + "/.local/share";
        return ResolveProgramFolder(executableDir(), qEnvironmentVariable("QUILLMERE_PROGRAM_DIR"),
                                    userData + "/Quillmere");
    }();
    return folder;
}

QString WritablePath(const QString& name) { return CurrentProgramFolder().writableDir + name; }

QString ResourcePath(const QString& relative) {
    return CurrentProgramFolder().dataDir + QStringLiteral("resource/") + relative;
}

QString LibraryBaseFolder() { return WritablePath(QStringLiteral("PXOutput Books/")); }

QString TempFolder() { return WritablePath(QStringLiteral("~Temp/")); }

QString TempImagePath(TempImage image) {
    const char* name = "Source.jpg";
    switch (image) {
    case TempImage::PreviewSource: name = "Source.jpg"; break;
    case TempImage::PreviewLeft: name = "Left.jpg"; break;
    case TempImage::PreviewRight: name = "Right.jpg"; break;
    case TempImage::MergeLeft: name = "Left_ImageMerge.jpg"; break;
    case TempImage::MergeRight: name = "Right_ImgeMerge.jpg"; break;
    }
    return TempFolder() + QString::fromLatin1(name);
}

}  // namespace qm
