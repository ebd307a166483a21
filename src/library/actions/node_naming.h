#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

class BookNode;
class BookTree;

// Fallbacks of the default names when the text table has no word for them.
inline constexpr char kFallbackCategoryName[] = "Default Category";
inline constexpr char kFallbackBookName[] = "Default Book";

// The name of a new category: `base` for the first category of the root; once the root
// has categories, `base` followed by 1, 2, 3, ... — the first that no category bears.
QString NewCategoryName(const BookTree& tree, const QString& base);

// `base`, then `base` followed by 1, 2, 3, ...: the first that no child of `parent` bears.
QString FirstFreeChildName(const BookNode* parent, const QString& base);

// True when a child of `parent` other than `except` is named `name`. Two siblings of one
// name would share one folder, and removing one would delete the other's pages.
bool HasChildNamed(const BookNode* parent, const QString& name, const BookNode* except = nullptr);

// The type of a node created under `parent`: a category under the root, a book otherwise.
int ChildTypeFor(const BookNode* parent);

// A createTime for `now` that no node of the tree carries yet: the time moves on by a
// millisecond while it is taken, so that nodes made in one millisecond keep distinct
// identities.
QDateTime FreeCreateMoment(const BookTree& tree, QDateTime now);

// Why a typed node name cannot be used, or Ok.
enum class NameProblem { Ok, Empty, Unsafe, BadCharacter, Duplicate };
NameProblem CheckChildName(const BookNode* parent, const QString& name, const BookNode* except = nullptr);

// The message shown for a refused name, in the language of `languageMode`.
QString NameProblemMessage(NameProblem problem, const QString& name, const QString& languageMode);

}  // namespace qm
