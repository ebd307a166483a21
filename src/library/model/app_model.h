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
        QString brokenFile;             // the file existed but could not be read or parsed
        QString brokenFileKeptAs;       // where it was moved aside (empty when it could not be moved)
    };

    // Loads settings, book tree and texts from the file at `path`, generating a
    // default file when it is missing. A file that cannot be parsed is moved aside
    // as "<name>.broken-<local time>" and replaced by a default one, so that the work
    // of this run is saved. `languageDir` holds the language files (default: the
    // installed resource/Language).
    LoadOutcome Load(const QString& path, const DefaultConfigEnvironment& env = DefaultConfigEnvironment::System(),
                     const QString& languageDir = {});

    // Writes the settings into the file in place; false (nothing written) when the
    // file cannot be opened or parsed.
    bool SaveSettings();
    // Writes the book tree and then the settings, in one atomic rewrite of the file.
    bool SaveModel();

    // Loads the language file of `LanguageMode` into the text table.
    void LoadLanguage();
    QString LanguageFilePath(const QString& languageMode) const;

    const QString& SettingsPath() const { return m_settingsPath; }

    BookTree tree;
    AppSettings settings;
    UiTexts texts;

private:
    QString m_settingsPath;
    QString m_languageDir;
};

}  // namespace qm
