#pragma once

#include <QString>

namespace qm {

// What the operator is told when the library cannot be read, saved or reached, in the
// language of `languageMode` (Chinese for "中文" and "繁体", English otherwise). The
// words are the program's own, outside the text table, like the other messages about
// the library's files.

// Config.xml exists but could not be read; it is left untouched and not saved over.
QString UnreadableIndexMessage(const QString& path, const QString& reason, const QString& languageMode);

// Config.xml could not be parsed: moved aside as `keptAs` (empty when it could not be
// moved, then nothing of this run is saved).
QString BrokenIndexMessage(const QString& path, const QString& keptAs, const QString& languageMode);

// A save of Config.xml failed; later saves keep trying.
QString SaveFailedMessage(const QString& path, const QString& reason, const QString& languageMode);

// The library root (OutputDir) is not there: an unmounted disk, a renamed folder.
QString LibraryFolderMissingMessage(const QString& folder, const QString& languageMode);

// A book's folder (or its "Source" folder) is not there; its pages are kept.
QString BookFolderMissingMessage(const QString& bookName, const QString& folder, const QString& languageMode);

// OutputDir is empty, relative or a path of another system.
QString UnusableOutputDirMessage(const QString& outputDir, const QString& languageMode);

// A node was taken out of the library, but the index could not be saved, so its folder
// was kept.
QString RemoveNotSavedMessage(const QString& name, const QString& folder, const QString& languageMode);

// A node was taken out of the library, but files of its folder could not be deleted.
QString RemoveFilesLeftMessage(const QString& name, const QString& folder, const QString& languageMode);

}  // namespace qm
