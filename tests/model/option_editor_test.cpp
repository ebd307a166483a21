/*
 * Checks how OptionEditor turns typed or picked values into the strings held by AppSettings. An
 * editor is built over a settings object and writes straight through to it, so a test calls a
 * setter and then reads the settings field, with no save between. Depending on the setter, the
 * return value is the stored text, whether the choice was accepted, or whether the preview has to
 * restart. The naming rule and the check on moving the output folder are static and need no
 * settings.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/settings/app_settings.h"
#include "library/model/option_editor.h"
#include "library/tree/book_tree.h"

using namespace qm;

TEST(OptionEditor, DeskValIsTrimmedAndHeldWithinZeroToHundred) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Both bounds are included: 100 and 0 pass unchanged, while 250 and -5 are pulled to them.
    // Empty text stays empty and does not become 0.
    const Case cases[] = {{"250", "100"}, {"-5", "0"}, {" 42 ", "42"}, {"100", "100"}, {"0", "0"}, {"", ""}};
    for (const Case& c : cases) {
        AppSettings settings;
        OptionEditor editor(settings);
        EXPECT_EQ(editor.SetDeskVal(c.typed), c.stored) << c.typed;
        EXPECT_EQ(settings.DeskVal, c.stored) << c.typed;
    }
}

TEST(OptionEditor, GreyOrBlackImagesForceABlackFlatFormat) {
    AppSettings settings;
    OptionEditor editor(settings);
    editor.SetImageFormat(2);
    EXPECT_TRUE(editor.SetFlatFormat(2));
    EXPECT_EQ(settings.FlatOutputFormat, "2");

    // Changing the image format also rewrites a flat format chosen earlier, here from 2 to 0.
    // After that SetFlatFormat(2) returns false and stores nothing.
    editor.SetImageFormat(1);  // Gray
    EXPECT_EQ(settings.OutputImageFormat, "1");
    EXPECT_EQ(settings.FlatOutputFormat, "0");
    EXPECT_FALSE(editor.SetFlatFormat(2));
    EXPECT_EQ(settings.FlatOutputFormat, "0");

    editor.SetImageFormat(0);
    EXPECT_FALSE(editor.SetFlatFormat(2));
    EXPECT_EQ(settings.FlatOutputFormat, "0");
}

TEST(OptionEditor, ControlsWriteTheirKeys) {
    AppSettings settings;
    OptionEditor editor(settings);
    editor.SetDpiX("  300 ");
    editor.SetDpiY("600\t");
    editor.SetNamePrefix(" Atlas ");
    editor.SetPageOrder(false);
    EXPECT_EQ(settings.DPIX, "300");
    EXPECT_EQ(settings.DPIY, "600");
    EXPECT_EQ(settings.ImageNamePrefix, "Atlas");
    EXPECT_EQ(settings.ImageXuLie, "2");

    using Q = OptionEditor::Quality;
    const std::pair<Q, std::pair<const char*, const char*>> qualities[] = {
        {Q::High, {"100", "9"}}, {Q::Standard, {"95", "6"}}, {Q::Low, {"10", "1"}}};
    // One level is stored as two different numbers, Standard being 95 for images and 6 for PDF, so
    // each has to be read back through its own function.
    for (const auto& [quality, stored] : qualities) {
        editor.SetImageQuality(quality);
        editor.SetPdfQuality(quality);
        EXPECT_EQ(settings.ImageQuality, stored.first);
        EXPECT_EQ(settings.PDFQuality, stored.second);
        EXPECT_EQ(OptionEditor::ImageQualityOf(settings.ImageQuality), quality);
        EXPECT_EQ(OptionEditor::PdfQualityOf(settings.PDFQuality), quality);
    }
}

TEST(OptionEditor, AResolutionChangeRestartsThePreviewUnlessBothIndicesNeedNone) {
    struct Case {
        int from, to, noRestartUpTo;
        bool restart;
    };
    // The preview keeps running only if the old and the new index are both at or below
    // noRestartUpTo. With a limit of 1, going from 1 to 2 restarts because of the new index; with
    // a limit of 2, going from 3 to 0 restarts because of the old one. A limit of -1 is below both
    // indices, so even 0 to 1 restarts.
    const Case cases[] = {{0, 1, 1, false}, {1, 2, 1, true}, {3, 0, 2, true}, {2, 0, 2, false}, {0, 1, -1, true}};
    for (const Case& c : cases) {
        AppSettings settings;
        settings.ResolutionIndex = QString::number(c.from);
        OptionEditor editor(settings);
        EXPECT_EQ(editor.SetResolutionIndex(c.to, c.noRestartUpTo), c.restart) << c.from << " -> " << c.to;
        EXPECT_EQ(settings.ResolutionIndex, QString::number(c.to));
    }
}

TEST(OptionEditor, TheNamingRuleRefusesPathAndMarkupCharactersAndStaysShort) {
    for (QChar refused : QStringLiteral("\\/:*?\"<>|~!@#$%^&;,{}'？【】、…‘。《》：")) {
        EXPECT_FALSE(OptionEditor::NameCharacterAllowed(refused)) << QString(refused).toStdString();
        EXPECT_EQ(OptionEditor::TypeIntoName("Book", refused), "Book");
    }
    for (QChar allowed : QStringLiteral("aZ09_-. 书()")) EXPECT_TRUE(OptionEditor::NameCharacterAllowed(allowed));
    EXPECT_EQ(OptionEditor::TypeIntoName("Book", '_'), "Book_");
    const QString twenty(20, 'a');
    EXPECT_EQ(OptionEditor::TypeIntoName(twenty, 'b'), twenty + 'b');
    // A name of 20 characters may still grow to 21. Typing into one of 21 adds nothing and also
    // drops the first character, so x and twenty a's come back as the twenty a's.
    EXPECT_EQ(OptionEditor::TypeIntoName("x" + twenty, 'b'), twenty);
}

TEST(OptionEditor, TheOutputFolderMovesOnlyWhileTheLibraryHoldsNoBook) {
    BookTree tree;
    EXPECT_TRUE(OptionEditor::OutputFolderChangeAllowed(tree));
    BookNode* root = tree.AddNode("Books", NodeRoot, nullptr, "r");
    EXPECT_TRUE(OptionEditor::OutputFolderChangeAllowed(tree));
    // A category is enough to lock the folder, before any book exists; an empty tree or a lone
    // root does not.
    tree.AddNode("Cat", NodeCategory, root, "c");
    EXPECT_FALSE(OptionEditor::OutputFolderChangeAllowed(tree));

    QTemporaryDir tmp;
    AppSettings settings;
    OptionEditor editor(settings);
    const QDateTime when(QDate(2026, 12, 14), QTime(23, 5, 9));
    EXPECT_EQ(editor.OutputFolderFor(tmp.path(), when), tmp.path() + "/");
    // Once the chosen folder holds an entry called Books, the result is a subfolder named after
    // the given time, so 23:05:09 becomes 230509.
    QDir(tmp.path()).mkdir("Books");
    EXPECT_EQ(editor.OutputFolderFor(tmp.path(), when), tmp.path() + "/2026-12-14 230509/");
}
