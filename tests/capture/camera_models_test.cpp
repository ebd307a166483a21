/*
 * Checks how a camera's USB ids lead to a model row and how that row's group steers capture. Ids
 * are parsed from a display name and looked up in a JSON table; the group and index rule found
 * there decide the preview and still streams, whether stills come from the device, the focus pulse
 * and the list of resolutions offered. Small tables written inline cover the rules, and one test
 * loads the real models.json.
 */
#include "pipeline/capture/camera_models.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace qm::capture;

namespace {

// Row a spells its vendor in capitals and row b in small letters, while the tests look each up in
// the other case, so matching has to ignore case. Row b leaves out the optional fields, and row a
// has one interpolated entry of each mode.
const char* kTable = R"({
  "unknownVendorGroup": 1,
  "models": [
    {"name": "a", "vendor": "ABCD", "product": "0001", "group": 2, "laser": true, "indexRule": "none",
     "stillResize": true, "keyBox": true, "keyPoll": 0,
     "interpolated": [{"mode": "top", "index": 0, "width": 5900, "height": 4400},
                      {"mode": "replace", "index": 1, "width": 4000, "height": 3000},
                      {"mode": "before", "index": 2, "width": 3000, "height": 2000}]},
    {"name": "b", "vendor": "abcd", "product": "0002", "group": 5, "indexRule": "minusOne"}
  ]})";

}  // namespace

TEST(CameraModelTable, LooksUpRowsAndFallsBackByVendor)
{
    CameraModelTable table;
    QString error;
    ASSERT_TRUE(table.LoadFromJson(kTable, &error)) << error.toStdString();
    const CameraModel a = table.Lookup(QStringLiteral("abcd"), QStringLiteral("0001"));
    EXPECT_EQ(a.group, 2);
    EXPECT_TRUE(a.laser);
    EXPECT_TRUE(a.stillResize);
    EXPECT_TRUE(a.keyBox);
    EXPECT_EQ(a.interpolated.size(), 3u);
    EXPECT_EQ(table.Lookup(QStringLiteral("ABCD"), QStringLiteral("0002")).indexRule, IndexRule::MinusOne);
    // A known vendor's unknown product: group 0; an unknown vendor: group 1.
    EXPECT_EQ(table.Lookup(QStringLiteral("abcd"), QStringLiteral("9999")).group, 0);
    // Product 0001 exists, but under another vendor. The product alone must not match, so this
    // camera gets the unknown-vendor group and none of row a's flags.
    const CameraModel stranger = table.Lookup(QStringLiteral("1234"), QStringLiteral("0001"));
    EXPECT_EQ(stranger.group, 1);
    EXPECT_FALSE(stranger.laser);
}

TEST(CameraModelTable, RefusesMalformedTables)
{
    // Each table has a single defect: no JSON, models that is not a list, a vendor id that is too
    // short, a negative group, an unknown index rule, a zero width, and the same vendor and
    // product twice.
    const char* bad[] = {
        "not json",
        R"({"models": 3})",
        R"({"models": [{"vendor": "12", "product": "0001", "group": 1}]})",
        R"({"models": [{"vendor": "1234", "product": "0001", "group": -1}]})",
        R"({"models": [{"vendor": "1234", "product": "0001", "group": 1, "indexRule": "sideways"}]})",
        R"({"models": [{"vendor": "1234", "product": "0001", "group": 1, "interpolated": [{"mode": "top", "index": 0, "width": 0, "height": 5}]}]})",
        R"({"models": [{"vendor": "1234", "product": "0001", "group": 1}, {"vendor": "1234", "product": "0001", "group": 2}]})",
    };
    for (const char* json : bad) {
        CameraModelTable table;
        QString error;
        EXPECT_FALSE(table.LoadFromJson(json, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
        // Loading is all or nothing: in the last table the first row is valid by itself, yet it
        // must not remain. A lookup in the empty table still answers with group 1.
        EXPECT_TRUE(table.Models().empty()) << json;
        EXPECT_EQ(table.Lookup(QStringLiteral("1234"), QStringLiteral("0001")).group, 1) << json;
    }
}

TEST(CameraModelTable, ShippedTableLoadsAndListsTheVirtualCamera)
{
    CameraModelTable table;
    QString error;
    // The path is built from the source folder fixed at compile time, so the test reads the file
    // in the source tree and fails if that file moves.
    ASSERT_TRUE(table.Load(QStringLiteral(QM_SOURCE_DIR "/resource/camera/models.json"), &error)) << error.toStdString();
    const CameraModel virtualCamera = table.Lookup(QStringLiteral("0000"), QStringLiteral("5156"));
    EXPECT_EQ(virtualCamera.group, 2);  // stills from the device at the full sensor size
    EXPECT_TRUE(StillFromDevice(virtualCamera.group));
    EXPECT_TRUE(std::any_of(table.Models().begin(), table.Models().end(), [](const CameraModel& m) { return m.laser; }));
}

TEST(UsbIds, ParsedFromDisplayNames)
{
    // An id runs from its vid_ or pid_ marker to the next &, or to the end of the text if there is
    // none, and comes back in lower case. Without a marker it is empty.
    struct Case {
        const char* name;
        const char* vendor;
        const char* product;
    } cases[] = {
        {"virtual#vid_0000&pid_5156&quillmere", "0000", "5156"},
        {"\\\\?\\USB#VID_2B3E&PID_0C16&MI_00#7&1", "2b3e", "0c16"},
        {"/dev/video0 usb-vid_04d8&pid_003f&", "04d8", "003f"},
        {"no ids here", "", ""},
        {"vid_1234 without ampersand", "1234 without ampersand", ""},
    };
    for (const Case& c : cases) {
        const UsbIds ids = ParseUsbIds(QString::fromUtf8(c.name));
        EXPECT_EQ(ids.vendorId.toStdString(), c.vendor) << c.name;
        EXPECT_EQ(ids.productId.toStdString(), c.product) << c.name;
    }
    EXPECT_TRUE(IsVirtualCamera(ParseUsbIds(QStringLiteral("virtual#vid_0000&pid_5156&quillmere"))));
}

TEST(GroupTraits, StreamIndexesFollowTheGroupTable)
{
    struct Case {
        int group;
        IndexRule rule;
        int resolutionIndex;
        int count;
        int preview;
        int still;
    } cases[] = {
        {1, IndexRule::None, 3, 10, 3, 1},
        {5, IndexRule::None, -4, 10, 0, 1},   // negative counts as 0
        {3, IndexRule::None, 2, 10, 2, 1},
        {2, IndexRule::None, 0, 10, 5, 0},    // preview 5, still at ResolutionIndex
        {4, IndexRule::None, 7, 10, 7, 7},    // the still index when above 5
        {15, IndexRule::None, 4, 10, 4, 0},
        {0, IndexRule::None, 4, 10, 4, 0},
        {14, IndexRule::None, 2, 10, 2, 0},
        {2, IndexRule::Preview6, 0, 10, 6, 0},
        {1, IndexRule::MinusOne, 3, 10, 3, 0},
        {1, IndexRule::Minimum, 0, 10, 0, 0},
        {2, IndexRule::None, 0, 3, 2, 0},     // kept inside a short list
    };
    // In the last row group 2 wants preview stream 5, but the list has only 3 entries, so the
    // preview becomes 2, the last valid index. With MinusOne, group 1's usual still index of 1
    // drops to 0, while the preview stays at 3.
    for (const Case& c : cases) {
        const StreamIndexes s = ComputeStreamIndexes(c.group, c.rule, c.resolutionIndex, c.count);
        EXPECT_EQ(s.preview, c.preview) << "group " << c.group << " index " << c.resolutionIndex;
        EXPECT_EQ(s.still, c.still) << "group " << c.group << " index " << c.resolutionIndex;
    }
}

TEST(GroupTraits, StillPathFocusPulseAndFormat)
{
    for (int g : {2, 4, 6, 8, 15}) EXPECT_TRUE(StillFromDevice(g)) << g;
    for (int g : {0, 1, 3, 5, 7, 13, 14}) EXPECT_FALSE(StillFromDevice(g)) << g;
    EXPECT_EQ(FocusPulseOf(1).autoOnFrame, 30);
    EXPECT_EQ(FocusPulseOf(7).autoOnFrame, 10);
    EXPECT_EQ(FocusPulseOf(7).lockFrame, 50);
    EXPECT_EQ(FocusPulseOf(2).autoOnFrame, 0);
    // Format 1 is kept only when it was asked for, three formats are reported and some width
    // exceeds 4100. Here 4608 does; each call below breaks one of these conditions and gets format
    // 2.
    EXPECT_EQ(ChooseStreamFormat(1, 3, {1920, 4608}), 1);
    EXPECT_EQ(ChooseStreamFormat(1, 2, {1920, 4608}), 2);  // no format 1
    EXPECT_EQ(ChooseStreamFormat(1, 3, {1920, 4100}), 2);  // not wider than 4100
    EXPECT_EQ(ChooseStreamFormat(2, 3, {4608}), 2);
    EXPECT_EQ(ChooseStreamFormat(1, -1, {4608}), 2);       // subtype failed
}

TEST(GroupTraits, ResolutionListAppliesInterpolatedEntries)
{
    CameraModelTable table;
    ASSERT_TRUE(table.LoadFromJson(kTable));
    const CameraModel a = table.Lookup(QStringLiteral("abcd"), QStringLiteral("0001"));
    const auto list = ResolutionList(a, {{4608, 3456}, {3264, 2448}, {1920, 1080}});
    // Three device sizes become five entries: top and before each add one, while replace takes the
    // place of 3264 x 2448. deviceIndex counts in the device's own list, not in this one, so the
    // entry at position 3 carries 2.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].label.toStdString(), "5900 x 4400");  // top
    EXPECT_EQ(list[0].deviceIndex, 0);
    EXPECT_EQ(list[1].label.toStdString(), "4608 x 3456");
    EXPECT_EQ(list[2].label.toStdString(), "4000 x 3000");  // replaces device size 1
    EXPECT_EQ(list[2].deviceIndex, 1);
    EXPECT_EQ(list[3].label.toStdString(), "3000 x 2000");  // before device size 2
    EXPECT_EQ(list[3].deviceIndex, 2);
    EXPECT_EQ(list[4].label.toStdString(), "1920 x 1080");
}
