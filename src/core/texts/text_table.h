#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// What became of one attempt to load a language file.
struct LanguageLoadResult {
    enum class Status {
        Loaded,      // the file was read; `applied` entries were set
        Missing,     // no file at the path; nothing changed
        Unreadable,  // the file exists but could not be opened; nothing changed
        Malformed,   // the file is not well-formed XML; nothing changed
    };
    Status status = Status::Missing;
    int applied = 0;  // table slots set from the file
    QString error;    // for Unreadable and Malformed: what went wrong, for the log
};

// The user-interface text table: every word the program shows, named by section and
// key, filled from a language file. It starts with the built-in values and changes only
// by loading a language file. Used on the user-interface thread only.
class UiTexts {
public:
    UiTexts();

    // Loads the language file at `filePath`; a missing file changes nothing.
    void LoadLanguage(const QString& filePath);

    // As LoadLanguage, and tells what happened. Only known sections and their known keys
    // are read (exact, case-sensitive names; any root element name); entries the file
    // does not contain keep their current words. A file that is not well-formed XML
    // changes nothing at all, so a damaged file never leaves a half-switched table.
    LanguageLoadResult LoadLanguageFile(const QString& filePath);

    // The entry (section, key); an empty text for an unknown entry. Words are returned as
    // stored: a backslash-n pair stays two characters (see ExpandLineBreaks).
    //
    // The colour-mode and process-type words of the seal and load dialogs are cited under
    // section "AddStemple" (ClrMode, ClrMode_clr ... ClrMode_WhitePaperSeal, DoublePage,
    // SinglePage, KeepSrc, ScanMode), but the table keeps them in "ScanOperator": a key
    // that "AddStemple" does not have is read from "ScanOperator".
    QString Text(const QString& section, const QString& key) const;

    // The entry (section, key), or `fallback` when the table has no words for it (an
    // unknown or empty entry): the one rule for words shown with a built-in fallback.
    QString TextOr(const QString& section, const QString& key, const QString& fallback) const;

    // True when (section, key) names an entry of the table (without the redirection).
    static bool HasEntry(const QString& section, const QString& key);

    // Number of slots of the table (429).
    static int EntryCount();

private:
    std::vector<QString> m_values;  // one per catalogue entry, in catalogue order
};

// Replaces every backslash-n pair of a stored text by `lineBreak` ("\n" for labels and
// tips and the message box alike; Qt breaks lines at "\n" on every platform).
QString ExpandLineBreaks(const QString& text, const QString& lineBreak = QStringLiteral("\n"));

}  // namespace qm
