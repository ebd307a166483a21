/*
 * Exercises the table of user-interface words: its built-in values, the way a language file is
 * laid over them, and the lookups that read them back. The fixture writes XML files into a
 * temporary folder and can derive a complete one from the catalogue, so the expected word of an
 * entry follows from its section and key. A test loads such a file into its own UiTexts and
 * compares single entries, the status or the number of applied entries. Loads accumulate, so tests
 * about unchanged words load a complete file first, which makes a reset to the built-in values
 * show up as a difference.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <utility>

#include "core/texts/text_catalogue.h"
#include "core/texts/text_table.h"

using qm::LanguageLoadResult;
using qm::UiTexts;

namespace {

// Writes `body` as a language file in a temporary folder and returns its path.
class LanguageFileFixture : public ::testing::Test {
protected:
    // The QFile is closed by its destructor on return, so the bytes are on disk before the loader
    // opens the path. Writing the same name again replaces the earlier content. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    QString Write(const QString& name, const QByteArray& body) {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        return path;
    }

    // A complete file: every entry set to "<tag>:<section>/<key>".
    QString WriteComplete(const QString& name, const QString& tag, const QStringList& leaveOut = {}) {
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n";
        QString section;
        QSet<QString> written;
        for (const qm::TextEntry& entry : qm::TextCatalogue()) {
            const QString name = QString::fromUtf8(entry.section) + "/" + entry.key;
            // Entries of one section stand next to each other in the catalogue, so a change of
            // name closes the old element and opens the next; on the first pass there is nothing
            // to close. This comes before the skip below, so the tags stay balanced even when the
            // first entry of a section is left out.
            if (section != entry.section) {
                if (!section.isEmpty()) body += "</" + section.toUtf8() + ">\n";
                section = QString::fromUtf8(entry.section);
                body += "<" + section.toUtf8() + ">\n";
            }
            if (leaveOut.contains(name) || written.contains(name)) continue;  // a name listed twice is one element
            written.insert(name);
            // One call fills all places, with the key used for both tags: tag "en" and entry
            // TreeMenu/Remove give <Remove>en:TreeMenu/Remove</Remove>.
            body += QStringLiteral("<%1>%2:%3</%1>\n").arg(entry.key, tag, name).toUtf8();
        }
        // The loop closes a section only when the next one begins, so the last one is still open
        // here.
        body += "</" + section.toUtf8() + ">\n</Language>\n";
        return Write(name, body);
    }

    // A new fixture object is made for each test, so files of one test are not seen by another;
    // the folder is deleted with the object.
    QTemporaryDir m_dir;
};

}  // namespace

TEST(TextTable, HasTheTwelveSectionsInTableOrder) {
    // Both lists grow by runs of equal section names, not by distinct names. A section split into
    // two runs would be listed twice and fail the comparison.
    QStringList sections;
    QList<int> counts;
    for (const qm::TextEntry& entry : qm::TextCatalogue()) {
        if (sections.isEmpty() || sections.last() != entry.section) {
            sections.append(entry.section);
            counts.append(0);
        }
        ++counts.last();
    }
    EXPECT_EQ(sections, (QStringList{"MainDialog", "Tooltip", "Wizard", "Setting", "PrintSetting", "ExportSetting",
                                     "CameraSetting", "MessageBox", "TreeMenu", "ScanOperator", "WaittingDlg",
                                     "AddStemple"}));
    // The counts add up to the 429 of the next check. They count slots, so a key listed twice in
    // its section counts twice.
    EXPECT_EQ(counts, (QList<int>{25, 106, 16, 117, 18, 11, 15, 47, 24, 36, 8, 6}));
    EXPECT_EQ(UiTexts::EntryCount(), 429);
}

TEST(TextTable, StartsWithTheBuiltInValuesBlanksIncluded) {
    const UiTexts texts;
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Values are compared exactly, blanks and spelling included. An empty expected value stands
    // for an entry that exists but has no built-in word.
    const Case cases[] = {
        {"TreeMenu", "SetoutputDir", QStringLiteral(" 设置输出目录")},  // leading blank kept
        {"MessageBox", "SourceSave_Tooltip", "Whether to save changes to the source image ? "},  // trailing blank
        {"MessageBox", "InvalidImage", "Invalid image\\nPlease choose a valid image"},  // stored unexpanded
        {"ExportSetting", "Caption", "Export Setting"},
        {"MainDialog", "Caption", ""},
        {"Wizard", "Caption", ""},
        {"Setting", "DeskValTitle", QStringLiteral("裁边设置")},
        {"WaittingDlg", "ExitEngine", "Exit Enging..."},
        {"AddStemple", "AddStemple_AddOk", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(texts.Text(c.section, c.key), c.expected) << c.section << "/" << c.key;
    EXPECT_FALSE(texts.Text("MainDialog", "Startup_Pagorix").isEmpty());
}

TEST(TextTable, UnknownEntriesAreEmptyAndNamesAreCaseSensitive) {
    const UiTexts texts;
    // Text() gives the same empty result for an unknown entry as for a known one without a word;
    // HasEntry() tells the two apart.
    EXPECT_EQ(texts.Text("Tooltip", "NoSuchKey"), "");
    EXPECT_EQ(texts.Text("NoSuchSection", "Save"), "");
    EXPECT_EQ(texts.Text("tooltip", "Save"), "");
    EXPECT_EQ(texts.Text("Tooltip", "save"), "");
    EXPECT_TRUE(UiTexts::HasEntry("Setting", "Caption"));
    // Not an entry of this section, although Text() does find a word for the pair, because that
    // lookup is answered from ScanOperator.
    EXPECT_FALSE(UiTexts::HasEntry("AddStemple", "ClrMode_clr"));
}

TEST_F(LanguageFileFixture, MissingFileChangesNothing) {
    UiTexts texts;
    texts.LoadLanguage(WriteComplete("English.xml", "en"));
    const QString before = texts.Text("TreeMenu", "Remove");

    // A path with no file behind it and an empty path both count as Missing, which is a different
    // status from a file that cannot be parsed.
    for (const QString& path : {QDir(m_dir.path()).filePath("Deutsch.xml"), QString()}) {
        EXPECT_EQ(texts.LoadLanguageFile(path).status, LanguageLoadResult::Status::Missing);
        EXPECT_EQ(texts.Text("TreeMenu", "Remove"), before);
    }
}

TEST_F(LanguageFileFixture, CompleteFileSetsEverySlotAndDistinguishesSectionsOfOneKey) {
    UiTexts texts;
    const auto result = texts.LoadLanguageFile(WriteComplete("English.xml", "en"));
    ASSERT_EQ(result.status, LanguageLoadResult::Status::Loaded);
    EXPECT_EQ(result.applied, 429);  // the twice-listed Setting/FillHole_banjing fills two slots
    // The same key exists in all four sections and the word carries its section name, so a lookup
    // by key alone would return a wrong prefix for some of them.
    for (const char* section : {"MainDialog", "Wizard", "Setting", "ExportSetting"})
        EXPECT_EQ(texts.Text(section, "Caption"), QString("en:%1/Caption").arg(section));
    EXPECT_EQ(texts.Text("Setting", "FillHole_banjing"), "en:Setting/FillHole_banjing");
}

TEST_F(LanguageFileFixture, FileWithOnlyTheWindowTitleChangesOnlyTheTitle) {
    UiTexts texts;
    const UiTexts builtIn;
    // The root element is deliberately none of the usual names: sections are found below it
    // whatever it is called.
    texts.LoadLanguage(Write("Title.xml", "<anything><MainDialog><Caption>Book Scanner</Caption></MainDialog></anything>"));
    EXPECT_EQ(texts.Text("MainDialog", "Caption"), "Book Scanner");
    // Each comparison adds 0 or 1, so a single changed entry elsewhere would raise the sum above
    // 1. The built-in title is empty, so the new title itself counts as the one difference.
    int differing = 0;
    for (const qm::TextEntry& entry : qm::TextCatalogue())
        differing += texts.Text(entry.section, entry.key) != builtIn.Text(entry.section, entry.key);
    EXPECT_EQ(differing, 1);
}

TEST_F(LanguageFileFixture, EntriesMissingFromTheNewFileKeepThePreviousWords) {
    UiTexts texts;
    texts.LoadLanguage(WriteComplete("English.xml", "en"));
    // Laid over the English words: the two entries left out keep their "en:" prefix while the
    // others change to "de:".
    texts.LoadLanguage(WriteComplete("Deutsch.xml", "de", {"TreeMenu/Remove", "MessageBox/Warning"}));
    EXPECT_EQ(texts.Text("TreeMenu", "Remove"), "en:TreeMenu/Remove");
    EXPECT_EQ(texts.Text("MessageBox", "Warning"), "en:MessageBox/Warning");
    EXPECT_EQ(texts.Text("TreeMenu", "Rename"), "de:TreeMenu/Rename");

    // With nothing loaded before, a missing entry keeps its built-in value.
    UiTexts fresh;
    fresh.LoadLanguage(WriteComplete("Partial.xml", "de", {"TreeMenu/Remove"}));
    EXPECT_EQ(fresh.Text("TreeMenu", "Remove"), QStringLiteral(" 删除"));
}

TEST_F(LanguageFileFixture, ReadsOnlyKnownSectionsAndTheirOwnKeys) {
    // Sections count only directly below the root, keys only directly below their section, and
    // both must match in case. The misplaced Remove elements would each show up in TreeMenu/Remove
    // if one of these rules were dropped.
    UiTexts texts;
    const auto result = texts.LoadLanguageFile(Write("Mixed.xml", R"(<?xml version="1.0"?>
<Root>
  <Comment>free text</Comment>
  <MainDialog>
    <Caption>Title</Caption>
    <Remove>a TreeMenu key in the wrong section</Remove>
    <caption>wrong case</caption>
    <Unknown><Caption>nested, not an entry of MainDialog</Caption></Unknown>
  </MainDialog>
  <treemenu><Remove>wrong section case</Remove></treemenu>
  <Extra><TreeMenu><Remove>a section below another element</Remove></TreeMenu></Extra>
  <Wizard><Caption>Wizard title</Caption></Wizard>
  <Setting><Caption>Options</Caption></Setting>
</Root>)"));
    ASSERT_EQ(result.status, LanguageLoadResult::Status::Loaded);
    // The three Caption elements that stand in their proper place. Unknown elements are passed
    // over and do not make the load fail.
    EXPECT_EQ(result.applied, 3);
    EXPECT_EQ(texts.Text("MainDialog", "Caption"), "Title");
    EXPECT_EQ(texts.Text("Wizard", "Caption"), "Wizard title");
    EXPECT_EQ(texts.Text("Setting", "Caption"), "Options");
    EXPECT_EQ(texts.Text("TreeMenu", "Remove"), QStringLiteral(" 删除"));
}

TEST_F(LanguageFileFixture, KeepsTheElementTextAsWritten) {
    UiTexts texts;
    // In a raw string the \n of InvalidImage is a backslash and an n, just as in a real file.
    // Loading resolves XML escapes and CDATA but leaves this pair alone; ExpandLineBreaks() turns
    // it into a break later.
    texts.LoadLanguage(Write("Text.xml", R"(<L>
<TreeMenu><Remove> Delete </Remove><Rename></Rename></TreeMenu>
<MessageBox><InvalidImage>Bad picture\nChoose another &amp; retry</InvalidImage></MessageBox>
<Setting><Caption><![CDATA[<Options>]]></Caption></Setting>
</L>)"));
    EXPECT_EQ(texts.Text("TreeMenu", "Remove"), " Delete ");
    EXPECT_EQ(texts.Text("TreeMenu", "Rename"), "");  // an empty element empties the entry
    EXPECT_EQ(texts.Text("MessageBox", "InvalidImage"), "Bad picture\\nChoose another & retry");
    EXPECT_EQ(texts.Text("Setting", "Caption"), "<Options>");
}

TEST_F(LanguageFileFixture, ReadsTheEncodingsLanguageFilesAreSavedIn) {
    // Both byte sequences spell the same two characters, in three bytes each for UTF-8 and two
    // each for GB2312. The expected word lacks the leading blank of the built-in one, so a load
    // that did nothing would be noticed.
    const std::pair<const char*, QByteArray> files[] = {
        {"utf-8 with byte order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><L><TreeMenu><Remove>\xE5\x88\xA0\xE9\x99\xA4</Remove></TreeMenu></L>"},
        {"GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><L><TreeMenu><Remove>\xC9\xBE\xB3\xFD</Remove></TreeMenu></L>"},
    };
    for (const auto& [encoding, body] : files) {
        UiTexts texts;
        texts.LoadLanguage(Write("Encoded.xml", body));
        EXPECT_EQ(texts.Text("TreeMenu", "Remove"), QStringLiteral("删除")) << encoding;
    }
}

TEST_F(LanguageFileFixture, DamagedFileChangesNothing) {
    // The last three break only after a complete Caption element. A loader that applied words
    // while reading would already have changed the title, so the whole file must be parsed before
    // the table is touched. An empty file is Malformed, not Missing.
    const QByteArray damaged[] = {
        "",
        "not xml at all",
        "<L><MainDialog><Caption>Half</Caption></MainDialog><TreeMenu><Remove>Cut off",
        "<L><MainDialog><Caption>Mismatched</Caption></Wizard></L>",
        "<L><MainDialog><Caption>Two roots</Caption></MainDialog></L><L/>",
    };
    int n = 0;
    for (const QByteArray& body : damaged) {
        UiTexts texts;
        texts.LoadLanguage(WriteComplete("English.xml", "en"));
        const auto result = texts.LoadLanguageFile(Write(QString("Damaged%1.xml").arg(n++), body));
        EXPECT_EQ(result.status, LanguageLoadResult::Status::Malformed) << body.constData();
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(texts.Text("MainDialog", "Caption"), "en:MainDialog/Caption") << body.constData();
    }
}

TEST_F(LanguageFileFixture, SealDialogWordsAreReadFromTheScanOperatorSection) {
    // WriteComplete() puts the section into each word, so the prefix of the result shows which
    // section answered the lookup.
    UiTexts texts;
    texts.LoadLanguage(WriteComplete("English.xml", "en"));
    for (const char* key : {"ClrMode", "ClrMode_clr", "ClrMode_gray", "ClrMode_bw", "ClrMode_RemoveBG",
                            "ClrMode_WhitePaperSeal", "DoublePage", "SinglePage", "KeepSrc", "ScanMode"})
        EXPECT_EQ(texts.Text("AddStemple", key), QString("en:ScanOperator/%1").arg(key));
    // The section's own keys are its own; other sections are not redirected.
    EXPECT_EQ(texts.Text("AddStemple", "AddStemple_AddOk"), "en:AddStemple/AddStemple_AddOk");
    // The redirection does not invent words: a key known to neither section still comes back
    // empty.
    EXPECT_EQ(texts.Text("AddStemple", "NoSuchKey"), "");
    EXPECT_EQ(texts.Text("TreeMenu", "ClrMode_clr"), "");
}

TEST(LineBreaks, BackslashNBecomesALineBreak) {
    struct Case {
        QString stored;
        QString lineBreak;
        QString shown;
    };
    // The second field is the break to insert for each backslash-n pair, so with "\r\n" the stored
    // "a\nb\n" grows by a carriage return and line feed at both places. The path case loses the n
    // of "new", and two backslashes before an s contain no pair and stay.
    const Case cases[] = {
        {"Invalid image\\nPlease choose a valid image", "\n", "Invalid image\nPlease choose a valid image"},
        {"a\\nb\\n", "\r\n", "a\r\nb\r\n"},
        {"\\n\\n", "\n", "\n\n"},
        {"no break", "\n", "no break"},
        {"C:\\new folder", "\n", "C:\new folder"},  // the rule knows no exceptions
        {"back\\\\slash", "\n", "back\\\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(qm::ExpandLineBreaks(c.stored, c.lineBreak), c.shown) << c.stored.toStdString();
}

// The one rule for words shown with a built-in fallback: the table's words when it has
// them; the fallback for an empty or unknown entry.
TEST_F(LanguageFileFixture, TextOrFallsBackOnlyWithoutWords) {
    UiTexts texts;
    texts.LoadLanguage(Write("Partial.xml", "<Language><MessageBox><Warning>Achtung</Warning><Error></Error>"
                                            "</MessageBox></Language>"));
    EXPECT_EQ(texts.TextOr("MessageBox", "Warning", "Warning"), "Achtung");
    EXPECT_EQ(texts.TextOr("MessageBox", "Error", "Fehler?"), "Fehler?");  // an empty entry
    EXPECT_EQ(texts.TextOr("NoSection", "NoKey", "built-in"), "built-in");
    EXPECT_EQ(texts.TextOr("MessageBox", "Warning", ""), "Achtung");
}
