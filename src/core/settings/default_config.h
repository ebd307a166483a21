#pragma once

#include <QDateTime>
#include <QString>

#include "core/settings/app_settings.h"

namespace pugi {
class xml_document;
}

namespace qm {

// What a newly generated settings file depends on, so that it can be tested.
struct DefaultConfigEnvironment {
    QString documentsDir;     // the user's documents folder
    QString languageIniPath;  // INI file whose value `Language` an installer may write
    QDateTime now;            // local time

    static DefaultConfigEnvironment System();
    // $XDG_CONFIG_HOME/Quillmere/Quillmere Book Scanner.conf
    static QString DefaultLanguageIniPath();
};

// The installer's `Language` value lower-cased and trimmed (at most 99 characters),
// or "english" when there is none.
QString ReadInstallerLanguage(const QString& iniPath);
// Maps that text to a language file name ("chinesesimple" -> "中文", unknown -> "中文").
QString MapInstallerLanguage(const QString& lowerTrimmedText);
// The library root of a fresh installation: <documents>/PXOutput Books, or a
// time-stamped folder inside it when a library already lives there.
QString DefaultOutputDir(const QString& documentsDir, const QString& installerLanguage, const QDateTime& now);
// The values a newly generated file carries.
AppSettings NewFileSettings(const DefaultConfigEnvironment& env);
// Builds the default document: every key of a new file, in the file's order.
void BuildDefaultDocument(pugi::xml_document& doc, const AppSettings& values);

}  // namespace qm
