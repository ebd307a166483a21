/*
 * Tests the book tree against an XML settings file and real folders in a temporary directory.
 * TreeFixture writes XML to the config path and loads it; the tests then inspect or edit nodes and
 * pages, and often save and read the file again. Node folders are built from node names, so many
 * tests deal with names: which may be created, which are refused, and how names that XML cannot
 * hold survive a save. The last tests cover very deep nesting and the layout of the written file.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <pugixml.hpp>

#include "library/tree/book_tree.h"
#include "core/settings/config_file.h"
#include "library/paths/page_paths.h"
#include "library/tree/node_names.h"
#include "test_files.h"

using namespace qm;
using qm::test::ReadFile;
using qm::test::WriteFile;

namespace {

struct TreeFixture : ::testing::Test {
    // Must stay the first member: the initializers of outputDir and config below use its path, and
    // members are initialized in order of declaration.
    QTemporaryDir tmp;
    QString outputDir = tmp.path() + "/library";
    QString config = tmp.path() + "/Config.xml";
    // The tree gets the library folder through a callback that reads outputDir when called, so the
    // fixture has to outlive the tree.
    BookTree tree{[this] { return outputDir; }};

    void Load(const char* xml) {
        // A failed ASSERT ends Load but not the calling test, which goes on with the tree as it
        // was.
        ASSERT_TRUE(WriteFile(config, xml));
        tree.LoadTree(config);
    }
    // Names of the tree in depth-first order, with page counts: "Root[Cat[Book:2]]".
    static QString Shape(const BookNode* node) {
        QString s = node->name;
        if (!node->pages.empty()) s += ":" + QString::number(node->pages.size());
        if (!node->children.empty()) {
            s += "[";
            // Recurses once per level, which suits the small trees here. The test with 10,000
            // levels counts with a loop instead.
            for (size_t i = 0; i < node->children.size(); ++i) s += (i ? "," : "") + Shape(node->children[i].get());
            s += "]";
        }
        return s;
    }
};

}  // namespace

TEST(NodeNames, TextToIntReadsLikeADecimalConversion) {
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "12abc" gives 12. Text without digits gives 0, and a number too large for int gives
    // 2147483647 instead of wrapping.
    const std::pair<const char*, int> cases[] = {{"42", 42}, {"  7", 7}, {"-3", -3}, {"+5", 5}, {"12abc", 12},
                                                 {"abc", 0}, {"", 0},    {"-", 0},   {"99999999999", 2147483647}};
    for (const auto& [text, value] : cases) EXPECT_EQ(TextToInt(text), value) << text;
}

TEST(NodeNames, UnsafeNamesAreRefused) {
    // A name becomes one folder level, so an empty name, the two dot names and both kinds of slash
    // are refused. Three dots or surrounding blanks have no special meaning and pass.
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a\\b", "/abs"}) EXPECT_FALSE(IsSafeNodeName(bad)) << bad;
    for (const char* good : {"Books", "书籍列表", "a.b", "...", " x "}) EXPECT_TRUE(IsSafeNodeName(good)) << good;
}

TEST(NodeNames, CreateTimeAndBaseNames) {
    // The 89 milliseconds must come out as 089, padded to three digits.
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    EXPECT_EQ(MakeCreateTime(t), "2026-03-04 05:06:07_089");
    EXPECT_EQ(PathBaseName("/a/Source/20260101_101010_001.jpg"), "20260101_101010_001");
    EXPECT_EQ(PathBaseName("/a/Source/noext"), "noext");
    // A backslash separates folders too, whichever platform the test runs on.
    EXPECT_EQ(PathBaseName("C:\\x\\y.tif"), "y");
    EXPECT_EQ(PathBaseName("/a.b/Source/name.v2.jpg"), "name.v2");  // the last dot of the file name only
    EXPECT_EQ(PathBaseName("/a.b/Source/noext"), "noext");           // a dot in a folder is no extension
    EXPECT_EQ(PathBaseName("plain"), "plain");
}

TEST_F(TreeFixture, SecondRootLevelNodeOfTypeZeroBecomesTheRootAndTheOtherIsDropped) {
    Load(R"(<?xml version="1.0"?><Setting><DPIX>400</DPIX>
        <Node name="Stray" type="1" createTime="a"/>
        <Node name="Books" type="0" createTime="r"><Node name="Cat" type="1" createTime="c"/></Node>
        </Setting>)");
    ASSERT_NE(tree.Root(), nullptr);
    // The stray node comes first in the file, so the type decides which node becomes the root, not
    // the position.
    EXPECT_EQ(Shape(tree.Root()), "Books[Cat]");
    // Saving replaces the tree elements and leaves other settings such as DPIX alone. The stray
    // node is lost at this point because it was not loaded into the tree.
    ASSERT_TRUE(tree.SaveTree());
    const QString saved = QString::fromUtf8(ReadFile(config));
    EXPECT_FALSE(saved.contains("Stray"));
    EXPECT_TRUE(saved.contains("<DPIX>400</DPIX>"));
}

TEST_F(TreeFixture, LoadingRulesAndRoundTrip) {
    Load(R"(<Anything>
      <Node name="Books" type="0" createTime="r">
        <Node name="/lib/Cat/Source/p0.jpg" type="3" Seal="1" PaperType="0" ScanPaperType="2" ColorMode="3" ItemType="4" ShenFenZhengType="1"/>
        <Node name="Cat" type="1" createTime="c">
          <Node name="/lib/Cat/Source/stray.jpg" type="3"/>
          <Folder name="Book" type="2" createTime="b">
            <Node name="/lib/Book/Source/a.jpg" type="3" PaperType="1"/>
            <Node name="/lib/Book/Source/b.jpg" type="3" PaperType="1"/>
            <Node name="Gone" type="-1"><Node name="Inner" type="2"/></Node>
            <Node name="Chapter" type="2" createTime="ch"/>
          </Folder>
        </Node>
      </Node></Anything>)");
    ASSERT_NE(tree.Root(), nullptr);
    // Shows several rules at once: the element names Anything and Folder do not matter, pages may
    // hang below the root and below a category, a book may hold another book, and type -1 drops a
    // node with its content, so neither Gone nor Inner appears.
    EXPECT_EQ(Shape(tree.Root()), "Books:1[Cat:1[Book:2[Chapter]]]");
    const PageRecord& p0 = *tree.Root()->pages[0];
    EXPECT_TRUE(p0.Seal);
    EXPECT_FALSE(p0.PaperType);
    // The numbers 2, 3, 4 and 1 differ, so two attributes read into each other's fields would
    // show.
    EXPECT_EQ(p0.ScanPaperType, 2);
    EXPECT_EQ(p0.ColorMode, 3);
    EXPECT_EQ(p0.ItemType, 4);
    EXPECT_EQ(p0.ShenFenZhengType, 1);
    EXPECT_EQ(p0.baseName(), "p0");
    const BookNode* book = tree.Root()->children[0]->children[0].get();
    // After loading, the id is the position within the node: b.jpg is the second page of its book
    // and gets 1.
    EXPECT_EQ(book->pages[1]->id, 1);
    EXPECT_EQ(book->createTime, "b");

    ASSERT_TRUE(tree.SaveTree());
    const QString saved = QString::fromUtf8(ReadFile(config));
    // The element read as Folder is written back as Node.
    EXPECT_FALSE(saved.contains("Folder"));
    EXPECT_FALSE(saved.contains("Gone"));
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(saved.contains(R"(<Node name="/lib/Cat/Source/p0.jpg" type="3" Seal="1" PaperType="0" ScanPaperType="2" ColorMode="3" ItemType="4" ShenFenZhengType="1" />)"))
        << saved.toStdString();

    // A second tree reads the written file. Equal shapes mean that names, nesting and page counts
    // survived the save.
    BookTree again([this] { return outputDir; });
    again.LoadTree(config);
    ASSERT_NE(again.Root(), nullptr);
    EXPECT_EQ(Shape(again.Root()), Shape(tree.Root()));
    EXPECT_EQ(again.Root()->children[0]->pages[0]->path, "/lib/Cat/Source/stray.jpg");
}

// A library large enough to be read on two threads: every page comes back in its book,
// in order, with its own values, and the node order is kept.
TEST_F(TreeFixture, LargeLibraryRoundTripKeepsEveryPageInPlace) {
    std::string xml = R"(<Setting><Node name="Books" type="0" createTime="r">)";
    int serial = 0;
    // Writes one page whose name and values all derive from a running number, so a misplaced page
    // can be recognised. Page 101 gets ColorMode 101 % 7 = 3 and PaperType 101 % 2 = 1.
    auto page = [&serial](const std::string& folder) {
        const int n = serial++;
        return "<Node name=\"/lib/" + folder + "/Source/p" + std::to_string(n) + ".jpg\" type=\"3\" ColorMode=\"" +
               std::to_string(n % 7) + "\" PaperType=\"" + std::to_string(n % 2) + "\"/>";
    };
    xml += page("root");
    for (int c = 0; c < 3; ++c) {
        const std::string cat = "C" + std::to_string(c);
        xml += "<Node name=\"" + cat + "\" type=\"1\" createTime=\"" + cat + "\">";
        for (int b = 0; b < 4; ++b) {
            const std::string book = cat + "B" + std::to_string(b);
            xml += "<Node name=\"" + book + "\" type=\"2\" createTime=\"" + book + "\">";
            // The four books of a category hold 100, 200, 300 and 400 pages, so three categories
            // hold 3000, and the root's page makes serial 3001.
            for (int p = 0; p < 100 * (b + 1); ++p) xml += page(book);  // books of unequal size
            xml += "</Node>";
        }
        xml += "</Node>";
    }
    xml += "</Node></Setting>";
    Load(xml.c_str());
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(Shape(tree.Root()), "Books:1[C0[C0B0:100,C0B1:200,C0B2:300,C0B3:400],C1[C1B0:100,C1B1:200,C1B2:300,"
                                  "C1B3:400],C2[C2B0:100,C2B1:200,C2B2:300,C2B3:400]]");
    int expected = 1;  // page 0 is the root's
    for (const auto& cat : tree.Root()->children) {
        for (const auto& book : cat->children) {
            EXPECT_EQ(book->parent, cat.get());
            // The position i restarts with each book while expected runs on through all of them. A
            // page that changed places inside a book or between books breaks the name check.
            for (size_t i = 0; i < book->pages.size(); ++i, ++expected) {
                const PageRecord& p = *book->pages[i];
                ASSERT_EQ(p.baseName(), "p" + QString::number(expected));
                EXPECT_EQ(p.id, int(i));
                EXPECT_EQ(p.bookName, book->name);
                EXPECT_EQ(p.ColorMode, expected % 7);
                EXPECT_EQ(p.PaperType, expected % 2 == 1);
            }
        }
    }
    // Both must be 3001: the loops above have then visited each generated page once.
    EXPECT_EQ(expected, serial);
}

TEST_F(TreeFixture, FileWithoutRootOrUnreadableGivesEmptyTree) {
    Load("<Setting><Node name=\"x\" type=\"1\"/></Setting>");
    EXPECT_EQ(tree.Root(), nullptr);
    // Without a root there is no tree to write, and SaveTree reports that by returning false.
    EXPECT_FALSE(tree.SaveTree());
    // XML that breaks off in the middle of a tag gives the same result as a file without a root.
    Load("<Setting><broken");
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST_F(TreeFixture, PageIdsAfterLoadAndInsert) {
    Load(R"(<Setting><Node name="R" type="0"><Node name="B" type="2">
        <Node name="/x/a.jpg" type="3"/><Node name="/x/b.jpg" type="3"/><Node name="/x/c.jpg" type="3"/>
        </Node></Node></Setting>)");
    BookNode* book = tree.Root()->children[0].get();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(book->pages[static_cast<size_t>(i)]->id, i);
    PageRecord* inserted = tree.InsertImage("/x/new.jpg", book, 0, "B", true, false, false, 0, 1, 0, 1);
    // The new page sits at index 0 but gets id 3, as three pages were there before. After an
    // insert an id can no longer be used as an index.
    EXPECT_EQ(inserted->id, 3);
    EXPECT_EQ(book->pages[0].get(), inserted);
    // The insert moved a.jpg from index 0 to index 1.
    auto removed = tree.RemoveImageAt(book, 1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->path, "/x/a.jpg");
    // Three pages are left, so index 3 is one past the end and nothing is returned.
    EXPECT_FALSE(tree.RemoveImageAt(book, 3));
    // An index past the end appends instead of failing: 99 puts the page after the three others.
    PageRecord* appended = tree.InsertImage("/x/d.jpg", book, 99, "B", true, false, false, 0, 1, 0, 0);
    EXPECT_EQ(appended, book->pages.back().get());
}

TEST_F(TreeFixture, CreateNodeMakesFoldersAndPathsFollowTheTree) {
    // A settings file without tree elements: the root has to come from CreateNode.
    ASSERT_TRUE(WriteFile(config, "<Setting/>"));
    tree.LoadTree(config);
    BookNode* root = tree.CreateNode("Books", NodeRoot, nullptr, "t0");
    BookNode* cat = tree.CreateNode("History", NodeCategory, root, "t1");
    BookNode* book = tree.CreateNode("Atlas", NodeBook, cat, "t2");
    ASSERT_TRUE(root && cat && book);
    const QString folder = outputDir + "/Books/History/Atlas/";
    EXPECT_EQ(tree.NodeFolderPath(book), folder);
    // For a null node the result is the library folder without the closing slash that node folders
    // have. Code that joins names to it must allow for both.
    EXPECT_EQ(tree.NodeFolderPath(nullptr), outputDir);
    for (const char* sub : {"Source", "Source/PXThumbnail", "Processed", "Processed/PXThumbnail"})
        EXPECT_TRUE(QFileInfo(folder + sub).isDir()) << sub;
    // The four working folders belong to books; a category gets none of its own.
    EXPECT_FALSE(QFileInfo(outputDir + "/Books/History/Source").exists());

    // AddImage takes just the file name from the given path and puts the book's Source folder in
    // front, even though the image was named below Processed.
    PageRecord* page = tree.AddImage("/elsewhere/Processed/20260101_000000_000_left.jpg", book, "Atlas", true, false,
                                     false, 0, 1, 0, 1);
    EXPECT_EQ(page->path, folder + "Source/20260101_000000_000_left.jpg");
    EXPECT_EQ(tree.ItemCount(book), 1);
    EXPECT_EQ(tree.ItemCount(cat), 1);
    // The root reports 0 although it has a category below it, so the count is not a total over the
    // whole subtree.
    EXPECT_EQ(tree.ItemCount(root), 0);
    EXPECT_EQ(tree.ItemCount(nullptr), 0);
    EXPECT_EQ(tree.CategoryCount(), 1);
    EXPECT_EQ(tree.CategoryName(0), "History");
    // One category exists, so index 1 is past the end and gives an empty name.
    EXPECT_EQ(tree.CategoryName(1), "");
    EXPECT_EQ(tree.FindByCreateTime("t2"), book);
    EXPECT_EQ(tree.FindByCreateTime("nope"), nullptr);
}

TEST_F(TreeFixture, NamesThatWouldLeaveTheLibraryAreRefused) {
    BookNode* root = tree.CreateNode("Books", NodeRoot, nullptr, "t0");
    // Both ways of adding a node have to refuse these names, returning null and leaving the parent
    // without children.
    for (const char* bad : {"..", ".", "a/b", "../../etc", ""}) {
        EXPECT_EQ(tree.CreateNode(bad, NodeCategory, root, "t"), nullptr) << bad;
        EXPECT_EQ(tree.AddNode(bad, NodeCategory, root, "t"), nullptr) << bad;
    }
    EXPECT_TRUE(root->children.empty());
    BookNode* cat = tree.CreateNode("Cat", NodeCategory, root, "t1");
    // A refused rename has no partial effect: the node is still called Cat afterwards.
    EXPECT_FALSE(tree.RenameNode(cat, "../Cat"));
    EXPECT_FALSE(tree.RenameNode(cat, ""));
    EXPECT_EQ(cat->name, "Cat");
    EXPECT_TRUE(tree.RenameNode(cat, "Cat 2"));
    // Below library/Books the name "../../etc" leads to etc in the temporary folder, so this is
    // where a folder would have appeared.
    EXPECT_FALSE(QFileInfo(tmp.path() + "/etc").exists());
}

TEST_F(TreeFixture, UnsafeNameFromTheFileIsKeptButGetsNoFolderOperation) {
    QDir().mkpath(tmp.path() + "/victim");
    ASSERT_TRUE(WriteFile(tmp.path() + "/victim/keep.txt", "data"));
    // From library/Books, "../../victim" climbs two levels and reaches the victim folder made
    // above, so a folder operation on the unchecked path would hit keep.txt.
    Load(R"(<Setting><Node name="Books" type="0"><Node name="../../victim" type="1" createTime="c"/></Node></Setting>)");
    BookNode* evil = tree.Root()->children[0].get();
    // Loading does not refuse or change the name. Protection lies in the folder operations, which
    // depend on the check that IsFolderSafe reports.
    EXPECT_EQ(evil->name, "../../victim");
    EXPECT_FALSE(tree.IsFolderSafe(evil));
    EXPECT_TRUE(tree.IsFolderSafe(tree.Root()));
    // The child's own name is harmless, but its path runs through the unsafe parent, so no folder
    // may be made for it either.
    tree.CreateNode("Child", NodeBook, evil, "x");
    EXPECT_FALSE(QFileInfo(tmp.path() + "/victim/Child").exists());
    // Deleting folders is requested here. The node leaves the tree all the same, while the folder
    // outside the library keeps its file.
    tree.RemoveNode(evil, tree.Root(), true);
    EXPECT_TRUE(QFileInfo(tmp.path() + "/victim/keep.txt").exists());
    EXPECT_TRUE(tree.Root()->children.empty());
}

TEST_F(TreeFixture, RemovingABookRemovesThatBookEvenWithASameNamedSibling) {
    BookNode* root = tree.AddNode("Books", NodeRoot, nullptr, "t0");
    BookNode* cat = tree.AddNode("Cat", NodeCategory, root, "t1");
    BookNode* first = tree.AddNode("Twin", NodeBook, cat, "first");
    BookNode* second = tree.AddNode("Twin", NodeBook, cat, "second");
    ASSERT_TRUE(first && second);
    // The second twin is removed on purpose: a search by name would find the first one and delete
    // the wrong book. The creation time tells which one is left.
    tree.RemoveNode(second, cat, false);
    ASSERT_EQ(cat->children.size(), 1u);
    EXPECT_EQ(cat->children[0]->createTime, "first");
}

TEST_F(TreeFixture, RemoveDeletesFoldersButTheRootKeepsItsEmptiedFolders) {
    BookNode* root = tree.CreateNode("Books", NodeRoot, nullptr, "t0");
    BookNode* cat = tree.CreateNode("Cat", NodeCategory, root, "t1");
    BookNode* book = tree.CreateNode("Book", NodeBook, cat, "t2");
    BookNode* other = tree.CreateNode("Other", NodeBook, cat, "t3");
    // The paths are worked out beforehand, since a removed node can no longer be asked for its
    // folder.
    const QString bookDir = tree.NodeFolderPath(book);
    const QString otherDir = tree.NodeFolderPath(other);
    ASSERT_TRUE(WriteFile(bookDir + "Source/p.jpg", "x"));
    ASSERT_TRUE(WriteFile(otherDir + "Source/q.jpg", "x"));
    EXPECT_TRUE(tree.RemoveNode(book, cat, true));
    EXPECT_FALSE(QFileInfo(bookDir).exists());
    EXPECT_EQ(cat->children.size(), 1u);

    // The root has no parent, hence the null. Unlike the book above, whose folder disappears,
    // removing the root deletes the image files and leaves the Source folder standing.
    EXPECT_TRUE(tree.RemoveNode(root, nullptr, true));
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_FALSE(QFileInfo(otherDir + "Source/q.jpg").exists());
    EXPECT_TRUE(QFileInfo(otherDir + "Source").isDir());
}

TEST_F(TreeFixture, ClearTreeInFileRemovesOnlyTreeElements) {
    Load(R"(<Setting><DPIX>300</DPIX><Node name="R" type="0"/><Custom a="1"/></Setting>)");
    // Works on the settings file itself: Node elements go, while other elements keep their text
    // and attributes.
    ASSERT_TRUE(tree.ClearTreeInFile());
    const QString saved = QString::fromUtf8(ReadFile(config));
    EXPECT_FALSE(saved.contains("<Node"));
    EXPECT_TRUE(saved.contains("<DPIX>300</DPIX>"));
    EXPECT_TRUE(saved.contains("<Custom a=\"1\""));
}

namespace {

// A strict XML 1.0 reader: it refuses character references and characters that XML
// does not allow, and bytes that are not UTF-8.
bool IsWellFormedXml(const QByteArray& text) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

// Follows the first child at each level with a loop, so the call stack does not grow with the
// nesting. A node without children has depth 0.
int Depth(const BookNode* node) {
    int depth = 0;
    while (!node->children.empty()) {
        node = node->children.front().get();
        ++depth;
    }
    return depth;
}

}  // namespace

TEST(NodeNames, NamesWithControlOrInvalidCharactersAreRefusedForNewNodes) {
    // The control character is added as a separate QChar because "\x01b" would be read as one
    // escape, 0x1b. The last two entries are halves of a surrogate pair, each without its partner.
    const QString bad[] = {QString("a") + QChar(0x01) + "b", "tab\there", "line\nbreak", "del\x7f",
                           QString("c1") + QChar(0x85), QString("nonchar") + QChar(0xFFFE), QString(QChar(0xFFFF)),
                           QString("broken") + QChar(0xFFFD), QString("x") + QChar(0xFDD0),
                           QString("lone") + QChar(0xD800), QString(QChar(0xDC00)) + "lone"};
    for (const QString& name : bad) {
        // Two checks with different purposes: a tab does no harm in a path and passes here, but
        // the stricter check for new names refuses it. Names already stored in a file can
        // therefore stay in use.
        EXPECT_TRUE(IsSafeNodeName(name)) << "a path-safe name, refused only for new nodes";
        EXPECT_TRUE(HasUnstorableCharacters(name)) << name.toStdString();
        EXPECT_FALSE(IsNewNodeName(name)) << name.toStdString();
    }
    // The emoji takes two QChars that form a complete surrogate pair, so a check that looked at
    // single QChars would refuse it wrongly.
    const QString good[] = {"Books", "书籍列表", "Ünïcode café", QString::fromUtf8("emoji \xF0\x9F\x93\x96"), "a.b"};
    for (const QString& name : good) EXPECT_TRUE(IsNewNodeName(name)) << name.toStdString();
}

TEST_F(TreeFixture, ControlCharacterNamesCannotBeMadeOrRenamedTo) {
    BookNode* root = tree.CreateNode("Books", NodeRoot, nullptr, "r");
    const QString bad = QString("Cat") + QChar(0x01);
    EXPECT_EQ(tree.CreateNode(bad, NodeCategory, root, "c"), nullptr);
    EXPECT_EQ(tree.AddNode(bad, NodeCategory, root, "c"), nullptr);
    EXPECT_TRUE(root->children.empty());
    BookNode* cat = tree.CreateNode("Cat", NodeCategory, root, "c");
    // The category exists by now, so this shows that renaming applies the same rule as creating.
    EXPECT_FALSE(tree.RenameNode(cat, QString("Cat") + QChar(0xFFFE)));
    EXPECT_EQ(cat->name, "Cat");
    EXPECT_FALSE(QFileInfo::exists(outputDir + "/Books/Cat" + QChar(0x01)));
}

// Names with characters XML cannot hold, read from a file another program wrote: they
// stay usable (they still name their folders), and every save is well-formed XML that
// reads back to the same names.
TEST_F(TreeFixture, StoredNamesXmlCannotHoldStayExactAndTheFileStaysWellFormed) {
    // The references &#1; and &#xFFFE; are not allowed in XML 1.0, yet the loader has to turn them
    // into the real characters. The attributes origin, color, rotation and note are unknown to the
    // tree and are there to be carried through a save.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Setting><OutputDir>x</OutputDir>
<Node name="Books" type="0" createTime="r" origin="scanner-2">
  <Node name="Cat&#1;egory" type="1" createTime="c" color="red">
    <Node name="Bo&#xFFFE;ok" type="2" createTime="b">
      <Node name="/lib/Books/Cat&#1;egory/Bo&#xFFFE;ok/Source/a&#1;.jpg" type="3" Seal="0" PaperType="1" ScanPaperType="0" ColorMode="1" ItemType="0" ShenFenZhengType="0" rotation="90" note="checked &amp; fine"/>
    </Node>
    <Node name="Li@vre" type="2" createTime="l"/>
  </Node>
</Node></Setting>)";
    xml.replace("Li@vre", "Li\xFFvre");  // a byte that is not UTF-8
    ASSERT_TRUE(WriteFile(config, xml));
    tree.LoadTree(config);
    ASSERT_NE(tree.Root(), nullptr);
    const QString category = QString("Cat") + QChar(0x01) + "egory";
    const QString book = QString("Bo") + QChar(0xFFFE) + "ok";
    // Runs on the loaded tree and again on the one read back from the saved file, so both must
    // satisfy the same expectations. The at() calls throw when a child is missing instead of
    // reading past the end.
    const auto check = [&](const BookTree& t) {
        const BookNode* cat = t.Root()->children.at(0).get();
        EXPECT_EQ(cat->name, category);
        EXPECT_EQ(cat->children.at(0)->name, book);
        ASSERT_EQ(cat->children.at(0)->pages.size(), 1u);
        EXPECT_EQ(cat->children.at(0)->pages[0]->path,
                  "/lib/Books/" + category + "/" + book + "/Source/a" + QChar(0x01) + ".jpg");
        // The byte FF has no meaning in UTF-8, so the exact name is compared as bytes and not as a
        // QString.
        EXPECT_EQ(cat->children.at(1)->nameBytes, std::string("Li\xFFvre"));
        // The folder operations use the exact names.
        EXPECT_EQ(t.NodeFolderPath(cat->children.at(0).get()), outputDir + "/Books/" + category + "/" + book + "/");
        EXPECT_TRUE(t.IsFolderSafe(cat->children.at(0).get()));
    };
    check(tree);

    ASSERT_TRUE(tree.SaveTree());
    QByteArray saved = ReadFile(config);
    EXPECT_TRUE(IsWellFormedXml(saved)) << saved.toStdString();
    // Next to the plain name the file carries an escaped one that keeps the exact bytes: character
    // 1 is written as %01, the byte FF as %FF.
    EXPECT_TRUE(saved.contains(R"(nameEscaped="Cat%01egory")"));
    EXPECT_TRUE(saved.contains(R"(nameEscaped="Li%FFvre")"));
    // Attributes this program does not use are written back once.
    for (const char* kept : {R"(origin="scanner-2")", R"(color="red")", R"(rotation="90")",
                             R"(note="checked &amp; fine")"})
        EXPECT_EQ(saved.count(kept), 1) << kept;

    BookTree reloaded{[this] { return outputDir; }};
    reloaded.LoadTree(config);
    ASSERT_NE(reloaded.Root(), nullptr);
    check(reloaded);
    ASSERT_TRUE(reloaded.SaveTree());
    // Compares whole files byte for byte, so escaping an already escaped name or repeating an
    // attribute on each save would fail here.
    EXPECT_EQ(ReadFile(config), saved) << "a second round trip changes nothing";

    // Renamed by another tool: the plain name wins over a stale escaped form.
    QByteArray edited = saved;
    // Changes the plain name and leaves nameEscaped="Cat%01egory" as it was. The two no longer
    // agree, and the loader must then take the plain one.
    edited.replace(R"(name="Cat�egory")", R"(name="Maps")");
    ASSERT_TRUE(WriteFile(config, edited));
    BookTree renamed{[this] { return outputDir; }};
    renamed.LoadTree(config);
    EXPECT_EQ(renamed.Root()->children.at(0)->name, "Maps");
}

// A file nesting books 10,000 levels deep: read, written and freed without recursion
// (here on a thread with a small stack), and written without one indentation step per
// level (which made a 0.7 MB file 200 MB).
TEST_F(TreeFixture, TenThousandLevelsLoadOnASmallStackAndSaveAtBoundedSize) {
    constexpr int kLevels = 10000;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting><Node name=\"Books\" type=\"0\" createTime=\"r\">";
    // The elements are left open so that each one nests in the one before. The outermost is a
    // category (type 1), the others are books (type 2).
    for (int i = 0; i < kLevels; ++i) xml += "<Node name=\"n\" type=\"" + QByteArray(i == 0 ? "1" : "2") + "\" createTime=\"t" + QByteArray::number(i) + "\">";
    xml += "<Node name=\"/p/Source/deep.jpg\" type=\"3\"/>";
    // Runs kLevels + 1 times, because the root node has to be closed as well: 10,001 closing tags.
    for (int i = 0; i <= kLevels; ++i) xml += "</Node>";
    xml += "</Setting>";
    ASSERT_TRUE(WriteFile(config, xml));

    // The worker stores its results here and the test checks them after it has ended. If loading
    // fails, it returns early and depth stays 0, which fails the comparison with kLevels.
    int depth = 0;
    bool saved = false;
    size_t deepestPages = 0;
    QThread* worker = QThread::create([&] {
        // Declared inside the worker, so the final destruction of the tree runs on the small stack
        // too.
        BookTree deep{[this] { return outputDir; }};
        deep.LoadTree(config);
        if (!deep.Root()) return;
        depth = Depth(deep.Root());
        const BookNode* n = deep.Root();
        while (!n->children.empty()) n = n->children.front().get();
        deepestPages = n->pages.size();
        saved = deep.SaveTree();
        deep.LoadTree(config);  // frees the first tree, reads the written one
        // Keeps the smaller of both depths, so levels lost in the first load or in the save and
        // second load show up below.
        depth = std::min(depth, Depth(deep.Root()));
    });
    // Has to be set before start(). 512 KB spread over 10,000 levels is about 52 bytes per level,
    // too little for a function that calls itself once per level.
    worker->setStackSize(512 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(120000));
    delete worker;
    EXPECT_EQ(depth, kLevels);
    EXPECT_EQ(deepestPages, 1u);
    EXPECT_TRUE(saved);
    const qint64 size = QFileInfo(config).size();
    // With two spaces per level on opening and closing tags, indentation alone would need about 2
    // x 2 x 10,000 x 10,000 / 2 = 200 million bytes. Staying under twice the input size rules that
    // out.
    EXPECT_LT(size, 2 * xml.size()) << "written size " << size << " for " << xml.size() << " bytes read";
    EXPECT_TRUE(IsWellFormedXml(ReadFile(config)));
}

// A shallow library keeps its indented layout.
TEST_F(TreeFixture, OrdinaryLibrariesStayIndented) {
    Load("<Setting><DPIX>1</DPIX></Setting>");
    BookNode* root = tree.CreateNode("Books", NodeRoot, nullptr, "r");
    tree.CreateNode("Book", NodeBook, tree.CreateNode("Cat", NodeCategory, root, "c"), "b");
    ASSERT_TRUE(tree.SaveTree());
    // Book lies three levels below Setting, and at two spaces per level that makes the six spaces
    // searched for. A change to the deep-nesting rule must leave this layout as it is.
    EXPECT_TRUE(ReadFile(config).contains("\n      <Node name=\"Book\"")) << ReadFile(config).toStdString();
}
