/*
 * Runs AppModel against a real Config.xml in a temporary folder: first start, reading, saving, and
 * files that are broken, unreadable or gone. Load fills the settings and the tree and reports in
 * its outcome what it met; SaveSettings and SaveModel write back to the path given to Load, and
 * the model's destructor saves once more. The inner blocks end a model's life, and so trigger that
 * save, before the file is read again. What a later save may do depends on how Load went: after an
 * unreadable file it is refused, after a first file that could not be written it creates the file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <iostream>
#include <pugixml.hpp>

#include "library/model/app_model.h"
#include "core/settings/default_config.h"
#include "core/settings/config_file.h"
#include "library/tree/node_names.h"
#include "test_files.h"

using namespace qm;
using qm::test::ReadFile;
using qm::test::WriteFile;

namespace {

// Everything a test touches lies under tmp, which is removed with the fixture. tmp has to stay
// declared before config, because config's initialiser uses its path and members are initialised
// in order of declaration.
struct SettingsFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString config = tmp.path() + "/Config.xml";
    DefaultConfigEnvironment env;

    void SetUp() override {
        env.documentsDir = tmp.path() + "/Documents";
        // This file is not created, so Load finds no installer language and the tests start from
        // the English defaults.
        env.languageIniPath = tmp.path() + "/no-such.conf";
        // A fixed time makes the names derived from it predictable, such as the time-stamped
        // output folder and the name a broken file is kept under.
        env.now = QDateTime(QDate(2026, 12, 14), QTime(9, 8, 7));
        QDir().mkpath(env.documentsDir);
    }
    QStringList RootChildNames() {
        pugi::xml_document doc;
        // A failed load is recorded as a test failure but does not stop here, because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_EQ(LoadConfigDocument(config, doc), ConfigLoadStatus::Ok);
        QStringList names;
        for (auto child : doc.document_element().children()) names << child.name();
        return names;
    }
    QString Saved() { return QString::fromUtf8(ReadFile(config)); }
};

}  // namespace

TEST_F(SettingsFixture, FirstStartWritesTheCompleteDefaultFileInOrder) {
    {
        // The model lives in a block of its own, so the file examined below is the one left after
        // its destructor has saved too.
        AppModel model;
        const auto outcome = model.Load(config, env, tmp.path());
        EXPECT_TRUE(outcome.generatedDefault);
        EXPECT_EQ(model.settings.LanguageMode, "English");
        EXPECT_EQ(model.settings.AutoFlat, "1");
        EXPECT_EQ(model.settings.RemoveFinger, "0");
        EXPECT_EQ(model.settings.RemoveEdge, "0");
        EXPECT_EQ(model.settings.ImageQuality, "95");
        EXPECT_EQ(model.settings.Threshold_FlatToBlackWhite, "35");
        EXPECT_EQ(model.settings.OutputDir, env.documentsDir + "/PXOutput Books");
        EXPECT_EQ(model.settings.SavePath, env.documentsDir);
        EXPECT_EQ(model.settings.ShowText, "书籍高拍仪");
        EXPECT_FALSE(model.settings.hasClick);
        EXPECT_EQ(model.settings.GongWenOCR, "0");  // not in a new file: built-in value
    }
    // This folder lies directly in the temporary directory, beside Config.xml. It is not the
    // OutputDir value checked above, which lies under Documents.
    EXPECT_TRUE(QFileInfo(tmp.path() + "/PXOutput Books").isDir());
    EXPECT_TRUE(Saved().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>"));
    const QStringList expected = {
        "LanguageMode", "OutputImageFormat", "FlatOutputFormat", "AutoFlat", "RemoveFinger", "RemoveEdge",
        "AddPageIndex", "DeskVal", "Log", "OcrSaveType", "Threshold_FlatToBlackWhite", "DPIX", "DPIY",
        "ImageNamePrefix", "ResolutionIndex", "ImageXuLie", "ImageQuality", "PDFQuality",
        "KeepVal_SaturationContrastSharpen", "BlankPaperCheck", "OcrElseOption", "OcrLanguage", "OutputDir",
        "CameraTracker", "CameraSetting", "ExportSetting", "TooltipState", "VideoRecord", "lastSelNode",
        "OrderAdjust", "WaterMark"};
    // The whole list is compared, order included, so a key added to the default file has to be
    // added above at the same position. No Node element appears because the library is still
    // empty.
    EXPECT_EQ(RootChildNames(), expected);
    const QString saved = Saved();
    EXPECT_TRUE(saved.contains(R"(<CameraSetting ClrMode="0" ScanType="0" ImageProcessType="0" DeskewCrop="1" MultiDeskewCrop="0" />)"));
    EXPECT_TRUE(saved.contains(R"(<StartScan hasClick="0" />)"));
    EXPECT_TRUE(saved.contains("<ImageType_ProcessedCheck>1</ImageType_ProcessedCheck>"));
    EXPECT_TRUE(saved.contains("<Size>1080P</Size>"));
}

TEST_F(SettingsFixture, InstallerLanguageIsTrimmedLowerCasedAndMapped) {
    const std::pair<const char*, const char*> cases[] = {
        {"  ChineseSimple ", "中文"}, {"English", "English"}, {"TraditionalChinese", "繁体"}, {"繁体", "繁体"},
        {"DEUTSCH", "Deutsch"},      {"espanol", "Espanol"},  {"klingon", "中文"},            {"", "中文"}};
    int n = 0;
    for (const auto& [raw, mapped] : cases) {
        // A file of its own per case: settings files are cached by path within a process.
        const QString ini = tmp.path() + QString("/lang%1.conf").arg(n++);
        ASSERT_TRUE(WriteFile(ini, QByteArray("[General]\nLanguage=\"") + raw + "\"\n"));
        EXPECT_EQ(MapInstallerLanguage(ReadInstallerLanguage(ini)), QString::fromUtf8(mapped)) << raw;
    }
    // The two fallbacks differ: a missing file reads as english, while a file whose Language is
    // empty or unknown, like klingon above, is mapped to 中文.
    EXPECT_EQ(ReadInstallerLanguage(tmp.path() + "/missing.conf"), "english");
}

TEST_F(SettingsFixture, ExistingLibraryGetsATimeStampedOutputFolder) {
    const QString base = env.documentsDir + "/PXOutput Books";
    // The base folder existing is not what calls for a time stamp. What counts is the library
    // folder inside it, whose name depends on the language: 书籍列表 for chinesesimple, Books for
    // english. That is why the same disk state gives two different answers below.
    QDir().mkpath(base + "/书籍列表");
    EXPECT_EQ(DefaultOutputDir(env.documentsDir, "chinesesimple", env.now), base + "/2026-12-14 090807/");
    // An English installation looks for "Books" instead.
    EXPECT_EQ(DefaultOutputDir(env.documentsDir, "english", env.now), base);
    QDir().mkpath(base + "/Books");
    EXPECT_EQ(DefaultOutputDir(env.documentsDir, "english", env.now), base + "/2026-12-14 090807/");
}

TEST_F(SettingsFixture, ReadingRules) {
    // The root element may have any name, here Whatever, and unknown elements do not disturb
    // reading. DPIX appears twice to show that the later value replaces the earlier one.
    ASSERT_TRUE(WriteFile(config, R"(<?xml version="1.0" encoding="UTF-8"?>
<Whatever>
  <DPIX>300</DPIX>
  <DPIX>600</DPIX>
  <CameraSetting ClrMode="3"/>
  <WaterMark FontSize="12"/>
  <WaterMark Type="1"/>
  <ExportSetting><Image>2</Image><Unknown>9</Unknown></ExportSetting>
  <TooltipState><StartScan/></TooltipState>
  <BlankPaperCheck>1</BlankPaperCheck>
  <!-- kept -->
  <Extra attr="x"><Inner>y</Inner></Extra>
</Whatever>)"));
    AppModel model;
    model.Load(config, env, tmp.path());
    const AppSettings& s = model.settings;
    EXPECT_EQ(s.DPIX, "600");
    // ClrMode comes from a group that is present, and that changes what absence means: an
    // attribute missing from such a group reads as empty, whereas a plain element missing from the
    // file, like DPIY, keeps its built-in value.
    EXPECT_EQ(s.ClrMode, "3");
    EXPECT_EQ(s.ScanType, "");       // missing attribute of a present group
    EXPECT_EQ(s.FontSize, "");       // the later WaterMark wins as a whole
    EXPECT_EQ(s.Type, "1");
    EXPECT_EQ(s.Image, "2");
    EXPECT_TRUE(s.hasClick);         // true unless "0"
    EXPECT_EQ(s.BlankPaperCheck, "1");
    EXPECT_EQ(s.DPIY, "400");        // built-in value
    EXPECT_EQ(s.LanguageMode, "English");
}

TEST_F(SettingsFixture, SaveUpdatesInPlaceWithoutCreatingKeys) {
    ASSERT_TRUE(WriteFile(config, R"(<Setting><DPIX>300</DPIX><BlankPaperCheck>1</BlankPaperCheck>
        <CameraSetting ClrMode="1"/><TooltipState><StartScan hasClick="0"/></TooltipState>
        <!-- a note --><Extra attr="x"><Inner>y</Inner></Extra></Setting>)"));
    AppModel model;
    model.Load(config, env, tmp.path());
    // Each change meets a different state of the file: DPIX has an element, GongWenOCR has none,
    // BlankPaperCheck has one that saving leaves alone, ScanType is an attribute missing from a
    // present group, and hasClick is an attribute already there.
    model.settings.DPIX = "500";
    model.settings.GongWenOCR = "1";
    model.settings.BlankPaperCheck = "0";
    model.settings.ScanType = "2";
    model.settings.hasClick = true;
    ASSERT_TRUE(model.SaveSettings());
    const QString saved = Saved();
    EXPECT_TRUE(saved.contains("<DPIX>500</DPIX>"));
    EXPECT_FALSE(saved.contains("GongWenOCR"));
    EXPECT_FALSE(saved.contains("DPIY"));
    // The value was changed to 0 in memory, yet the file keeps 1: this key is read by Load but not
    // written by a save.
    EXPECT_TRUE(saved.contains("<BlankPaperCheck>1</BlankPaperCheck>"));
    // Attributes follow another rule than elements: a missing one is added to a group that exists,
    // so ScanType appears after ClrMode, while the missing GongWenOCR element was not created.
    EXPECT_TRUE(saved.contains(R"(ClrMode="1" ScanType="2")"));
    EXPECT_TRUE(saved.contains(R"(<StartScan hasClick="1" />)"));
    EXPECT_TRUE(saved.contains("<!-- a note -->"));
    EXPECT_TRUE(saved.contains(R"(<Extra attr="x">)"));
    EXPECT_TRUE(saved.contains("<Inner>y</Inner>"));
}

TEST_F(SettingsFixture, SaveModelWritesTreeThenSettingsAndDestructionSaves) {
    {
        // No save is called in this block. The reload below finds the tree and lastSelNode only
        // because the destructor wrote them at the closing brace.
        AppModel model;
        model.Load(config, env, tmp.path());
        BookNode* root = model.tree.CreateNode("Books", NodeRoot, nullptr, "r");
        model.tree.CreateNode("Cat", NodeCategory, root, "c");
        model.settings.lastSelNode = "c";
    }
    AppModel reloaded;
    reloaded.Load(config, env, tmp.path());
    ASSERT_NE(reloaded.tree.Root(), nullptr);
    EXPECT_EQ(reloaded.tree.Root()->children[0]->name, "Cat");
    EXPECT_EQ(reloaded.settings.lastSelNode, "c");
    // CreateNode makes folders on disk as well as nodes in the tree. The path is the default
    // OutputDir followed by the node names.
    EXPECT_TRUE(QFileInfo(env.documentsDir + "/PXOutput Books/Books/Cat").isDir());
    // Tree elements come after the settings.
    EXPECT_EQ(RootChildNames().last(), "Node");
}

TEST_F(SettingsFixture, SavingAfterTheFileWasDeletedWritesNothing) {
    AppModel model;
    model.Load(config, env, tmp.path());
    // A save updates the document found on disk, so with the file gone there is nothing to update
    // and it fails. Contrast this with a first file that was never written, which a later save
    // does create.
    ASSERT_TRUE(QFile::remove(config));
    EXPECT_FALSE(model.SaveSettings());
    EXPECT_FALSE(model.SaveModel());
    EXPECT_FALSE(QFileInfo::exists(config));
}

TEST_F(SettingsFixture, BrokenFileIsKeptAsideAndWorkContinues) {
    // The text stops inside the second Node tag, as a file cut short would, so it cannot be
    // parsed.
    const QByteArray broken = "<Setting><Node name=\"Books\" type=\"0\"><Node name=\"Cat\"";
    ASSERT_TRUE(WriteFile(config, broken));
    {
        AppModel model;
        const auto outcome = model.Load(config, env, tmp.path());
        EXPECT_EQ(outcome.brokenFile, config);
        // The suffix is env.now without separators: 14 December 2026 at 09:08:07 becomes
        // 20261214-090807.
        EXPECT_EQ(outcome.brokenFileKeptAs, config + ".broken-20261214-090807");
        EXPECT_TRUE(outcome.generatedDefault);
        // The file set aside has to match the original byte for byte, since it is the only
        // remaining copy of whatever library data it held.
        EXPECT_EQ(ReadFile(outcome.brokenFileKeptAs), broken);
        BookNode* root = model.tree.CreateNode("Books", NodeRoot, nullptr, "r");
        ASSERT_TRUE(root);
        EXPECT_TRUE(model.SaveModel());
    }
    AppModel reloaded;
    EXPECT_TRUE(reloaded.Load(config, env, tmp.path()).brokenFile.isEmpty());
    ASSERT_NE(reloaded.tree.Root(), nullptr);
    EXPECT_EQ(reloaded.tree.Root()->name, "Books");
}

TEST_F(SettingsFixture, LanguageNameFromTheFileCannotPointOutsideTheLanguageFolder) {
    AppModel model;
    model.Load(config, env, tmp.path() + "/lang");
    // The path is built from the name alone: the test creates no English.xml, yet gets a path for
    // it. A name that climbs out of the folder gives an empty string.
    EXPECT_EQ(model.LanguageFilePath("English"), tmp.path() + "/lang/English.xml");
    EXPECT_EQ(model.LanguageFilePath("../../etc/passwd"), "");
}

// A process killed at any moment of a save leaves the old or the new file, never a
// damaged one.
TEST_F(SettingsFixture, SaveInterruptedByAKillLeavesAParseableFile) {
    {
        AppModel model;
        model.Load(config, env, tmp.path());
        BookNode* root = model.tree.AddNode("Books", NodeRoot, nullptr, "r");
        BookNode* book = model.tree.AddNode("Book", NodeBook, model.tree.AddNode("Cat", NodeCategory, root, "c"), "b");
        // Three thousand pages make the file large, so a save takes long enough for the kill to
        // have a fair chance of landing in the middle of one. AddNode and InsertImage only fill
        // the tree here; none of these image files is created by the test.
        for (int i = 0; i < 3000; ++i)
            model.tree.InsertImage(QString("/lib/Books/Cat/Book/Source/page_%1.jpg").arg(i), book, i, "Book", true,
                                   false, false, 0, 1, 0, 1);
        ASSERT_TRUE(model.SaveModel());
    }
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child loads its own model and saves without end, with a different DPIX each time so
        // that the content keeps changing. It must not leave this branch: it would then carry on
        // as a second copy of the test and remove the shared temporary folder.
        if (child == 0) {
            AppModel model;
            model.Load(config, env, tmp.path());
            for (int i = 0;; ++i) {
                model.settings.DPIX = QString::number(i);
                model.SaveModel();
            }
        }
        // The delay grows by 37 ms a round, from 150 ms to 335 ms in the sixth, so the kills fall
        // at different points of the child's work.
        usleep(static_cast<useconds_t>(150000 + round * 37000));
        // SIGKILL cannot be caught, so no destructor or other cleanup runs in the child and the
        // file stays as the kill found it.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting here makes sure the child is gone before the file is read, and leaves no zombie
        // process behind.
        waitpid(child, &status, 0);
        pugi::xml_document doc;
        ASSERT_EQ(LoadConfigDocument(config, doc), ConfigLoadStatus::Ok) << "round " << round;
        BookTree tree;
        tree.LoadTreeFrom(doc, config);
        ASSERT_NE(tree.Root(), nullptr);
        // The page count shows that the file is complete and not merely parseable. The path goes
        // from the root to Cat and then to Book.
        EXPECT_EQ(tree.Root()->children[0]->children[0]->pages.size(), 3000u);
    }
}

namespace {

// Uses a stricter parser than pugixml, which accepts characters that XML forbids. QXmlStreamReader
// stops with an error at those, so it can tell whether other programs could read the file.
bool IsWellFormedXml(const QByteArray& text) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

const QByteArray kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<Setting><DPIX>300</DPIX><OutputDir>/srv/library</OutputDir>
<Node name="Books" type="0" createTime="r"><Node name="Cat" type="1" createTime="c"/></Node></Setting>)";

}  // namespace

// A Config.xml that exists but cannot be read is not a broken file: it is neither moved
// aside nor replaced, and nothing of this run is saved over it, even once it becomes
// readable again (this run never saw the library it holds). Unreadable here means a
// folder in the file's place, which fails for root as well, and a file without read
// permission, which root reads anyway and is tried only for other users.
TEST_F(SettingsFixture, UnreadableFileIsLeftUntouchedAndNeverSavedOver) {
    struct Case {
        const char* what;
        // Returns false when the case cannot be set up, and the loop then skips it.
        std::function<bool()> makeUnreadable;
        std::function<void()> makeReadable;
        std::function<QByteArray()> state;  // what "untouched" compares
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [&] { return QDir().mkpath(config) && WriteFile(config + "/inside", "keep"); },
         [] {},
         [&] { return QFileInfo(config).isDir() ? ReadFile(config + "/inside") : QByteArray("changed"); }},
        {"no read permission",
         [&] {
             // Root reads a file whatever its permissions, so the case would prove nothing.
             if (geteuid() == 0) return false;
             return WriteFile(config, kLibrary) && QFile::setPermissions(config, QFileDevice::WriteOwner);
         },
         [&] { QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
         [&] { return ReadFile(config); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a folder at this path and the second a file. Each call removes one
        // kind, so together they clear either.
        QDir(config).removeRecursively();
        QFile::remove(config);
        if (!c.makeUnreadable()) {
            std::cout << "[ skipped  ] " << c.what << ": root can read the file\n";
            continue;
        }
        {
            AppModel model;
            const auto outcome = model.Load(config, env, tmp.path());
            EXPECT_EQ(outcome.unreadableFile, config);
            EXPECT_FALSE(outcome.unreadableReason.isEmpty());
            EXPECT_TRUE(outcome.brokenFile.isEmpty());
            EXPECT_TRUE(outcome.brokenFileKeptAs.isEmpty());
            EXPECT_FALSE(outcome.generatedDefault);
            EXPECT_EQ(model.tree.Root(), nullptr);
            // The saves below are tried when the file can be read again, so a refusal can only
            // come from what the model remembers of its failed Load.
            c.makeReadable();
            // Taken after access is restored, because the state is itself obtained by reading the
            // file.
            const QByteArray before = c.state();
            model.tree.CreateNode("Books", NodeRoot, nullptr, "r");
            QString why;
            EXPECT_FALSE(model.SaveModel(&why));
            EXPECT_TRUE(why.contains("could not be read")) << why.toStdString();
            EXPECT_FALSE(model.SaveSettings(&why));
            EXPECT_EQ(c.state(), before);
        }  // destruction saves too, and must not write either
        // Lists whatever begins with Config.xml, hidden entries included, so a copy moved aside or
        // a temporary file left under such a name would show up.
        const QStringList aside = QDir(tmp.path()).entryList({"Config.xml*"}, QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(aside, QStringList{"Config.xml"});
    }
}

// Every failed save says why, and leaves the file as it was.
TEST_F(SettingsFixture, FailedSavesSayWhy) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* reason;
    };
    const QByteArray garbage = "<Setting><Node";
    const Case cases[] = {
        {"deleted", [&] { QFile::remove(config); }, "no longer exists"},
        {"replaced by a folder", [&] { QFile::remove(config); QDir().mkpath(config); }, "folder"},
        {"made invalid", [&] { WriteFile(config, garbage); }, "no longer valid XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(config).removeRecursively();
        QFile::remove(config);
        AppModel model;
        model.Load(config, env, tmp.path());
        // The damage is done after a successful Load, so the failure arises in the save itself and
        // not from a state remembered since loading.
        c.damage();
        const QByteArray before = ReadFile(config);
        QString why;
        EXPECT_FALSE(model.SaveModel(&why));
        EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
        // Cleared so that the text of the first failure cannot satisfy the check on the second.
        why.clear();
        EXPECT_FALSE(model.SaveSettings(&why));
        EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
        // Only the invalid XML has bytes to compare. For the deleted file and the folder ReadFile
        // gives empty bytes both times, which shows that no readable file was put in their place.
        EXPECT_EQ(ReadFile(config), before);
        // Clears the path while the model is still alive, so its destructor finds no file to
        // update and the next case starts without one.
        QDir(config).removeRecursively();
        QFile::remove(config);
    }
}

// When the first file cannot be written (its folder is not there), the run goes on with
// the values of a new file, says why, and a later save writes the whole file once it can.
TEST_F(SettingsFixture, AFirstFileThatCannotBeWrittenIsWrittenByALaterSave) {
    // A plain file where a folder is needed makes creating Config.xml fail for root as well, which
    // permissions would not.
    const QString blocked = tmp.path() + "/program";
    ASSERT_TRUE(WriteFile(blocked, "a file where the program folder should be"));
    const QString path = blocked + "/Config.xml";
    AppModel model;
    const auto outcome = model.Load(path, env, tmp.path());
    EXPECT_FALSE(outcome.generatedDefault);
    EXPECT_FALSE(outcome.saveError.isEmpty());
    // The values of a new file apply in memory even though that file could not be written.
    EXPECT_EQ(model.settings.OutputDir, env.documentsDir + "/PXOutput Books");
    BookNode* root = model.tree.AddNode("Books", NodeRoot, nullptr, "r");
    model.tree.AddNode("Cat", NodeCategory, root, "c");
    model.settings.DPIX = "321";
    QString why;
    EXPECT_FALSE(model.SaveModel(&why));
    EXPECT_FALSE(why.isEmpty());

    // Replaces the blocking file with a real folder, after which the same model, not a new one,
    // saves successfully.
    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir().mkpath(blocked));
    ASSERT_TRUE(model.SaveModel(&why)) << why.toStdString();
    AppModel reloaded;
    reloaded.Load(path, env, tmp.path());
    // The change to DPIX was made while the file could not be written, so the later save has to
    // take it from memory.
    EXPECT_EQ(reloaded.settings.DPIX, "321");
    EXPECT_EQ(reloaded.settings.ImageQuality, "95");  // the rest of a new file
    ASSERT_NE(reloaded.tree.Root(), nullptr);
    EXPECT_EQ(reloaded.tree.Root()->children.at(0)->name, "Cat");
}

// Values read with characters XML does not allow (here in settings and in elements the
// program does not know) never make the written file unreadable.
TEST_F(SettingsFixture, SavedFileIsWellFormedWhateverTheValuesHold) {
    ASSERT_TRUE(WriteFile(config, R"(<?xml version="1.0" encoding="UTF-8"?>
<Setting><ImageNamePrefix>Im&#1;age</ImageNamePrefix><Extra note="&#xFFFE;">t&#2;ext</Extra>
<OutputDir>/srv/library</OutputDir></Setting>)"));
    AppModel model;
    model.Load(config, env, tmp.path());
    // The parser turns the reference into the real control character, so the setting does hold
    // U+0001 and the save has to deal with it.
    EXPECT_EQ(model.settings.ImageNamePrefix, QString("Im") + QChar(0x01) + "age");
    ASSERT_TRUE(model.SaveModel());
    const QByteArray saved = ReadFile(config);
    EXPECT_TRUE(IsWellFormedXml(saved)) << saved.toStdString();
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, so the forbidden character
    // is replaced and not dropped. The literal is split because the a of age is a hex digit and
    // would otherwise be read as part of the last escape.
    EXPECT_TRUE(saved.contains("<ImageNamePrefix>Im\xEF\xBF\xBD" "age</ImageNamePrefix>"));
    EXPECT_TRUE(saved.contains("<OutputDir>/srv/library</OutputDir>"));
}
