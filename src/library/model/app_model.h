#pragma once

#include <QString>

#include "core/settings/app_settings.h"
#include "core/settings/default_config.h"
#include "core/texts/text_table.h"
#include "library/tree/book_tree.h"

namespace qm {

// The model of the application: the book tree, the settings and the text table, all
// kept in one settings file. Used on the UI thread; destroying it saves the model.
class AppModel {
public:
    AppModel();
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    struct LoadOutcome {
        bool generatedDefault = false;  // there was no file; a default one was written
        QString brokenFile;             // the file existed but could not be parsed
        QString brokenFileKeptAs;       // where it was moved aside (empty when it could not be moved)
        QString unreadableFile;         // the file exists but could not be read; left as it is
        QString unreadableReason;       // why it could not be read
        QString saveError;              // the first write of the file failed (why), or empty
    };

    // Loads settings, book tree and texts from the file at `path`, generating a
    // default file when it is missing. A file that cannot be parsed is moved aside
    // as "<name>.broken-<local time>" and replaced by a default one, so that the work
    // of this run is saved. A file that exists but cannot be read (permissions, an I/O
    // error) is not touched at all: the program runs on the built-in settings with an
    // empty library and never saves over it in this run. `languageDir` holds the
    // language files (default: the installed resource/Language).
    LoadOutcome Load(const QString& path, const DefaultConfigEnvironment& env = DefaultConfigEnvironment::System(),
                     const QString& languageDir = {});

    // Writes the settings into the file in place. False when nothing could be written;
    // `why`, when given, then receives the reason in a few words for the operator.
    bool SaveSettings(QString* why = nullptr);
    // Writes the book tree and then the settings, in one atomic rewrite of the file;
    // failure as SaveSettings.
    bool SaveModel(QString* why = nullptr);

    // Why saving is refused for this whole run (the file could not be read at start,
    // so saving would replace a library this run never saw), or empty.
    const QString& SaveRefusedReason() const { return m_saveRefused; }

    // Loads the language file of `LanguageMode` into the text table.
    void LoadLanguage();
    QString LanguageFilePath(const QString& languageMode) const;

    const QString& SettingsPath() const { return m_settingsPath; }

    BookTree tree;
    AppSettings settings;
    UiTexts texts;

private:
    bool Save(bool withTree, QString* why);

    QString m_settingsPath;
    QString m_languageDir;
    QString m_saveRefused;
    // The file was missing and its first write failed: later saves create it.
    bool m_createOnSave = false;
    DefaultConfigEnvironment m_env;
};

}  // namespace qm
