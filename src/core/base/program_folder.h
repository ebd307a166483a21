#pragma once

#include <QString>

namespace qm {

// Where the program keeps its files. A build tree or a self-contained install keeps
// everything beside the executable; an install into a system prefix reads its data
// from the prefix's share folder and writes into the user's data folder.
struct ProgramFolder {
    QString dataDir;      // holds "resource/"; ends with '/'
    QString writableDir;  // Config.xml, the logs, "~Temp", "PXOutput Books"; ends with '/'
};

// The one rule that decides the program folder. `executableDir` is the folder of the
// running program; `overrideDir`, when not empty, is used for both roles (the
// environment variable QUILLMERE_PROGRAM_DIR, for portable use and for tests).
// `userDataDir` is the writable fallback for a system install.
ProgramFolder ResolveProgramFolder(const QString& executableDir, const QString& overrideDir,
                                   const QString& userDataDir);

// The program folder of this process, resolved once.
const ProgramFolder& CurrentProgramFolder();

// A file or folder in the writable program folder, e.g. WritablePath("Config.xml").
QString WritablePath(const QString& name);

// A file of the installed data, e.g. ResourcePath("Language/English.xml").
QString ResourcePath(const QString& relative);

// Files outside the books, in the writable program folder.
// The default library base "PXOutput Books/" and the working folder "~Temp/".
QString LibraryBaseFolder();
QString TempFolder();

// The working files of the processing preview and of the image merge inside "~Temp/".
enum class TempImage { PreviewSource, PreviewLeft, PreviewRight, MergeLeft, MergeRight };
QString TempImagePath(TempImage image);

}  // namespace qm
