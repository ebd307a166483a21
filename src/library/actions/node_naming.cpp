/*
 * Picks free names and creation times for new nodes, and checks typed names and words the refusal.
 * It reads the tree without changing it, so a name or time it returns is not reserved: the caller
 * must create the node before asking for the next one. HasChildNamed is the shared test for
 * siblings, used both to find a free name and to report a duplicate.
 */
#include "library/actions/node_naming.h"

#include "library/tree/book_tree.h"
#include "library/tree/node_names.h"

namespace qm {

// Names are compared exactly, including case. `except` lets a node being renamed ignore itself,
// and a null parent has no children to clash with.
bool HasChildNamed(const BookNode* parent, const QString& name, const BookNode* except) {
    if (!parent) return false;
    for (const auto& child : parent->children)
        if (child.get() != except && child->name == name) return true;
    return false;
}

QString NewCategoryName(const BookTree& tree, const QString& base) {
    const BookNode* root = tree.Root();
    if (!root || tree.CategoryCount() == 0) return base;
    // Looks at categories alone, unlike HasChildNamed, so a root child of another type does not
    // block a number.
    auto categoryNamed = [root](const QString& name) {
        for (const auto& child : root->children)
            if (child->type == NodeCategory && child->name == name) return true;
        return false;
    };
    for (int k = 1;; ++k) {
        const QString candidate = base + QString::number(k);
        if (!categoryNamed(candidate)) return candidate;
    }
}

// With children "Book" and "Book1", base "Book" gives "Book2". A null parent gives `base` back.
QString FirstFreeChildName(const BookNode* parent, const QString& base) {
    if (!HasChildNamed(parent, base)) return base;
    for (int k = 1;; ++k) {
        const QString candidate = base + QString::number(k);
        if (!HasChildNamed(parent, candidate)) return candidate;
    }
}

int ChildTypeFor(const BookNode* parent) {
    return parent && parent->type == NodeRoot ? NodeCategory : NodeBook;
}

// The comparison is made on the stored form from MakeCreateTime, the same form a new node is
// given.
QDateTime FreeCreateMoment(const BookTree& tree, QDateTime now) {
    while (tree.FindByCreateTime(MakeCreateTime(now))) now = now.addMSecs(1);
    return now;
}

// The order decides which problem is reported when several apply. Trimming serves the empty test
// alone: a name with surrounding blanks goes on to the other checks as typed.
NameProblem CheckChildName(const BookNode* parent, const QString& name, const BookNode* except) {
    if (name.trimmed().isEmpty()) return NameProblem::Empty;
    if (!IsSafeNodeName(name)) return NameProblem::Unsafe;
    if (HasUnstorableCharacters(name)) return NameProblem::BadCharacter;
    if (HasChildNamed(parent, name, except)) return NameProblem::Duplicate;
    return NameProblem::Ok;
}

QString NameProblemMessage(NameProblem problem, const QString& name, const QString& languageMode) {
    const bool chinese = languageMode == QStringLiteral("中文") || languageMode == QStringLiteral("繁体");
    switch (problem) {
    case NameProblem::Ok: return {};
    case NameProblem::Empty:
        return chinese ? QStringLiteral("名称不能为空。") : QStringLiteral("The name must not be empty.");
    case NameProblem::Unsafe:
        return chinese ? QStringLiteral("名称“%1”不可用：名称不能包含“/”，也不能是“.”或“..”。").arg(name)
                       : QStringLiteral("The name \"%1\" cannot be used: a name must not contain \"/\" "
                                        "and must not be \".\" or \"..\".")
                             .arg(name);
    case NameProblem::BadCharacter: {
        // The refused characters are shown as U+FFFD: printed as they are they would be
        // invisible or break the message.
        QString shown;
        // Characters are tested one at a time, which would judge half of a surrogate pair on its
        // own. Surrogates are therefore copied as they are, so a valid pair stays whole in the
        // message.
        for (const QChar c : name) shown += HasUnstorableCharacters(QString(c)) && !c.isSurrogate() ? QChar(0xFFFD) : c;
        return chinese ? QStringLiteral("名称“%1”不可用：名称不能包含控制字符或无效字符（显示为 �）。").arg(shown)
                       : QStringLiteral("The name \"%1\" cannot be used: a name must not contain control "
                                        "characters or invalid characters (shown as �).")
                             .arg(shown);
    }
    case NameProblem::Duplicate:
        return chinese ? QStringLiteral("名称“%1”已存在，请使用其他名称。").arg(name)
                       : QStringLiteral("\"%1\" already exists here. Please choose another name.").arg(name);
    }
    return {};
}

}  // namespace qm
