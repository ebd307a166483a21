#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The language files and the few words that depend on the language but live outside the
// text table. A language is named by the setting LanguageMode, which is the file title of
// its language file ("English" for English.xml, "中文" for 中文.xml).

// The installed folder of the language files: resource/Language of the program folder.
QString LanguageFolder();

// The language file of `languageMode` in `folder` (LanguageFolder() when empty). The name
// comes from the settings file, so it must stay a plain file title: a name that is empty,
// "." or "..", or holds a slash, a backslash or a NUL gives an empty path, which
// UiTexts::LoadLanguage treats as a missing file.
QString LanguageFilePath(const QString& languageMode, const QString& folder = {});

// The selectable languages: the file titles of the "*.xml" files in `folder`
// (LanguageFolder() when empty), sorted. The extension is matched exactly, lower case, as
// LanguageFilePath builds it; folders and hidden files are not languages.
QStringList AvailableLanguages(const QString& folder = {});

// True when `languageMode` is simplified Chinese, "中文" (exact comparison), the test that
// picks the built-in Chinese literals below.
bool IsChineseLanguage(const QString& languageMode);

// The folder name of the library root: "书籍列表" for Chinese, otherwise "Books".
QString LibraryRootFolderName(const QString& languageMode);

// The job window's working text: "处理中..." for Chinese, otherwise "Processing...".
QString JobWorkingText(const QString& languageMode);

// The file name of the operator's manual in resource/doc/quillmere:
// "quillmere_chi_sim.pdf" for "中文", "quillmere_chi_tra.pdf" for "繁体",
// "quillmere_polish.pdf" for "Polish", otherwise "quillmere_eng.pdf".
QString ManualFileName(const QString& languageMode);

// The picture of the scanning rules in resource/doc, chosen by the lower-cased language:
// "Attention cn.jpg" for "中文", "Attention po.jpg" for "polish", else "Attention en.jpg".
QString ScanRequirementPictureName(const QString& languageMode);

}  // namespace qm
