/*
 * Turns a language title, such as the LanguageMode setting, into file names and fixed texts. A
 * title is the name of an XML file in the language folder without its extension, so
 * AvailableLanguages and LanguageFilePath are inverse steps and share one check on titles. An
 * empty `folder` argument means the program's own language folder.
 */
#include "core/texts/language_files.h"

#include "core/base/program_folder.h"

#include <QDir>

namespace qm {
namespace {

constexpr QStringView kChinese = u"中文";

// Titles become part of a path, so separators of both kinds and the dot names are refused; "../x"
// cannot lead out of the folder.
bool IsPlainFileTitle(const QString& name) {
    return !name.isEmpty() && name != QLatin1StringView(".") && name != QLatin1StringView("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0'));
}

}  // namespace

QString LanguageFolder() { return ResourcePath(QStringLiteral("Language")); }

QString LanguageFilePath(const QString& languageMode, const QString& folder) {
    // An unusable title gives an empty path; a usable one gives a path whether or not the file
    // exists.
    if (!IsPlainFileTitle(languageMode)) return {};
    return QDir(folder.isEmpty() ? LanguageFolder() : folder).filePath(languageMode + QStringLiteral(".xml"));
}

QStringList AvailableLanguages(const QString& folder) {
    const QDir dir(folder.isEmpty() ? LanguageFolder() : folder);
    QStringList titles;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.xml")},
                                                   QDir::Files | QDir::CaseSensitive, QDir::Name)) {
        // Removes ".xml", whose four characters the name filter guarantees.
        const QString title = info.fileName().chopped(4);
        if (IsPlainFileTitle(title)) titles.append(title);
    }
    return titles;
}

// True for "中文" alone; "繁体" therefore gets "Books" and "Processing..." below.
bool IsChineseLanguage(const QString& languageMode) { return languageMode == kChinese; }

QString LibraryRootFolderName(const QString& languageMode) {
    return IsChineseLanguage(languageMode) ? QStringLiteral("书籍列表") : QStringLiteral("Books");
}

QString JobWorkingText(const QString& languageMode) {
    return IsChineseLanguage(languageMode) ? QStringLiteral("处理中...") : QStringLiteral("Processing...");
}

QString ManualFileName(const QString& languageMode) {
    if (IsChineseLanguage(languageMode)) return QStringLiteral("quillmere_chi_sim.pdf");
    if (languageMode == u"繁体") return QStringLiteral("quillmere_chi_tra.pdf");
    if (languageMode == u"Polish") return QStringLiteral("quillmere_polish.pdf");
    return QStringLiteral("quillmere_eng.pdf");
}

QString ScanRequirementPictureName(const QString& languageMode) {
    // Ignores case, unlike ManualFileName, where "polish" would get the English manual.
    const QString lower = languageMode.toLower();
    if (lower == kChinese) return QStringLiteral("Attention cn.jpg");
    if (lower == u"polish") return QStringLiteral("Attention po.jpg");
    return QStringLiteral("Attention en.jpg");
}

}  // namespace qm
