#pragma once

// The scan command's library: the program's Config.xml (read and, when missing,
// generated as the program does at start-up) and the book the pages go to, opened or
// created as the book wizard does.

#include <QString>

namespace qm {
class AppModel;
class BookNode;
}  // namespace qm

namespace qm::cli {

// Loads the program's settings file into `model`. A missing file is generated; `library`,
// when given, becomes the library folder of a library that has no books yet (an existing
// library is never moved: then `library` must name its folder). False with the reason.
bool OpenScanLibrary(AppModel& model, const QString& library, QString* error);

// Whether two paths name the same library folder (absolute, cleaned, trailing slash).
bool SameLibraryFolder(const QString& a, const QString& b);

// The book "CATEGORY/BOOK" (deeper paths name existing chapters), made with its folders
// when it is not there; names are checked as the tree panel checks them. The model is
// saved after a change. Null with the reason.
BookNode* OpenOrCreateBook(AppModel& model, const QString& bookPath, QString* error);

}  // namespace qm::cli
