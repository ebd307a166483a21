#pragma once

#include <QString>

namespace qm {

// The user-interface text table: every word the program shows, named by section and
// key, filled from a language file.
class UiTexts {
public:
    UiTexts();

    // Loads the language file at `filePath`; a missing file changes nothing.
    void LoadLanguage(const QString& filePath);

    // The entry (section, key); an empty text for an unknown entry.
    QString Text(const QString& section, const QString& key) const;
};

}  // namespace qm
