/*
 * Gets the settings, the library folder and the target book ready for a scan. OpenScanLibrary has
 * to succeed first, because it loads the tree and settles the output folder that OpenOrCreateBook
 * works with. Both stop at the first problem and put its reason into `error`, and changes they
 * make to the model are saved before they report success.
 */
#include "scan_library.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "core/base/program_folder.h"
#include "library/actions/node_actions.h"
#include "library/actions/node_naming.h"
#include "library/model/app_model.h"
#include "library/paths/book_folders.h"
#include "library/tree/book_tree.h"

namespace qm::cli {
namespace {

// Gives one spelling per folder for comparing: "/a/./b" and "/a/b/" both become "/a/b/". Symbolic
// links are not followed, so a link and its target count as different.
QString Folder(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char('/'); }

// The comparison is exact, upper and lower case included, and the first match wins. A null parent
// has no children.
BookNode* ChildNamed(const BookNode* parent, const QString& name) {
    if (!parent) return nullptr;
    for (const auto& child : parent->children)
        if (child->name == name) return child.get();
    return nullptr;
}

// `parent` is null when the root or the category has not been made yet.
bool NameUsable(AppModel& model, const BookNode* parent, const QString& name, QString* error) {
    const NameProblem problem = CheckChildName(parent, name);
    if (problem == NameProblem::Ok) return true;
    *error = NameProblemMessage(problem, name, model.settings.LanguageMode);
    return false;
}

bool Save(AppModel& model, QString* error) {
    QString why;
    if (model.SaveModel(&why)) return true;
    *error = QStringLiteral("%1 could not be saved: %2").arg(model.SettingsPath(), why);
    return false;
}

}  // namespace

bool SameLibraryFolder(const QString& a, const QString& b) { return Folder(a) == Folder(b); }

bool OpenScanLibrary(AppModel& model, const QString& library, QString* error) {
    const AppModel::LoadOutcome outcome = model.Load(WritablePath(QStringLiteral("Config.xml")));
    if (!outcome.unreadableFile.isEmpty()) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(outcome.unreadableFile, outcome.unreadableReason);
        return false;
    }
    // A file that could not be parsed is no reason to stop: the load has already put a new one in
    // its place, so this is just a warning.
    if (!outcome.brokenFile.isEmpty())
        std::fprintf(stderr, "quillmere-cli scan: %s could not be parsed; it was kept as %s and a new one made\n",
                     outcome.brokenFile.toLocal8Bit().constData(), outcome.brokenFileKeptAs.toLocal8Bit().constData());
    if (!outcome.saveError.isEmpty()) {
        *error = QStringLiteral("%1 could not be written: %2").arg(model.SettingsPath(), outcome.saveError);
        return false;
    }
    // Anything below the root counts, even a category without a book.
    const bool hasBooks = model.tree.Root() && !model.tree.Root()->children.empty();
    if (!library.isEmpty()) {
        const QString wanted = Folder(library);
        // The refusal needs all three: content in the tree, a stored folder usable here, and a
        // different one asked for. A stored folder that is not usable here can therefore be
        // replaced even when there are books.
        if (hasBooks && IsUsableLibraryRoot(model.settings.OutputDir) && Folder(model.settings.OutputDir) != wanted) {
            *error = QStringLiteral("the library of %1 is %2, not %3").arg(model.SettingsPath(), model.settings.OutputDir, wanted);
            return false;
        }
        // Compared as plain text, so a stored "/lib" is rewritten as "/lib/" and saved although it
        // names the same folder.
        if (model.settings.OutputDir != wanted) {
            model.settings.OutputDir = wanted;
            if (!Save(model, error)) return false;
        }
    }
    if (!IsUsableLibraryRoot(model.settings.OutputDir)) {
        *error = QStringLiteral("the library folder \"%1\" of %2 cannot be used here (give --library FOLDER)")
                     .arg(model.settings.OutputDir, model.SettingsPath());
        return false;
    }
    // A library whose folder is gone (a disk not connected) takes no pages.
    if (model.tree.Root() && !QFileInfo(model.settings.OutputDir).isDir()) {
        *error = QStringLiteral("the library folder %1 is missing").arg(model.settings.OutputDir);
        return false;
    }
    // A missing folder gets this far only when the tree has no root, that is for a new library. An
    // existing folder passes as well.
    if (!QDir().mkpath(model.settings.OutputDir)) {
        *error = QStringLiteral("the library folder %1 cannot be created").arg(model.settings.OutputDir);
        return false;
    }
    return true;
}

BookNode* OpenOrCreateBook(AppModel& model, const QString& bookPath, QString* error) {
    // Empty parts are kept: "A//B" gives three names and "A/" gives an empty book name, which then
    // goes through the name check.
    const QStringList names = bookPath.split(QLatin1Char('/'));
    if (names.size() < 2) {
        *error = QStringLiteral("--book takes CATEGORY/BOOK, not \"%1\"").arg(bookPath);
        return nullptr;
    }
    BookTree& tree = model.tree;
    // Existing nodes are followed as far as they go; what is missing is made.
    BookNode* node = tree.Root();
    int depth = 0;
    // Leaves `node` at the deepest existing match and `depth` at the number of names matched. For
    // A/B/C with C missing, that is B and 2.
    while (node && depth < names.size()) {
        BookNode* child = ChildNamed(node, names[depth]);
        if (!child) break;
        node = child;
        ++depth;
    }
    if (node && depth == names.size()) {
        if (node->type == NodeBook) return node;
        *error = QStringLiteral("\"%1\" is not a book").arg(bookPath);
        return nullptr;
    }
    if (depth > 2 || (depth == 2 && names.size() > 2)) {
        *error = QStringLiteral("\"%1\" names a chapter that is not there (only CATEGORY/BOOK is made)").arg(bookPath);
        return nullptr;
    }
    if (names.size() > 2) {
        *error = QStringLiteral("no book \"%1\" (only CATEGORY/BOOK is made)").arg(bookPath);
        return nullptr;
    }
    // Here there are exactly two names and depth is 0 or 1: at most the category exists.
    const QString& categoryName = names[0];
    const QString& bookName = names[1];
    BookNode* category = depth >= 1 ? node : nullptr;
    if (!category && !NameUsable(model, tree.Root(), categoryName, error)) return nullptr;
    // Both names are checked before anything is made, so a bad book name leaves no new category
    // behind.
    if (!NameUsable(model, category, bookName, error)) return nullptr;

    const QDateTime now = QDateTime::currentDateTime();
    // A new library has no root yet; it must exist before a category can be put under it.
    if (!tree.Root() && !CreateRootNode(tree, model.texts.TextOr("MainDialog", "RootName", "Books"), now)) {
        *error = QStringLiteral("the library's root could not be made");
        return nullptr;
    }
    BookNode* book = nullptr;
    if (category) {
        book = AddChildNode(tree, category, bookName, now);
        if (book) CreateBookFolders(tree.NodeFolderPath(book));
    } else {
        book = CreateCategoryAndBook(tree, categoryName, bookName, now).book;
    }
    if (!book || book->type != NodeBook) {
        *error = QStringLiteral("the book \"%1\" could not be made").arg(bookPath);
        return nullptr;
    }
    // The book is handed out only once the model holding it has been saved.
    if (!Save(model, error)) return nullptr;
    return book;
}

}  // namespace qm::cli
