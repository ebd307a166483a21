/*
 * Checks how raw key input turns into a KeyAction and when that action is let through. Bytes go
 * through ParseHidReport and then HidKeyAction, while extension unit values go straight to
 * ExtensionUnitKeyAction. GateKeyAction then weighs the action against its source and the window
 * state. These steps are plain functions, so tables of inputs and expected results cover them
 * without a device.
 */
#include "pipeline/capture/key_reports.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace qm::capture;

namespace {

// Builds a well-formed report: bytes 1, 2, 5 and 6 carry the markers the parser checks, bytes 3
// and 4 the class and the code, and the rest stay zero.
std::vector<uint8_t> Report(uint8_t eventClass, uint8_t code)
{
    std::vector<uint8_t> r(kHidReportSize, 0);
    r[0] = 1;
    r[1] = 0x5A;
    r[2] = 0xA5;
    r[3] = eventClass;
    r[4] = code;
    r[5] = 0x0B;
    r[6] = 0xB0;
    return r;
}

}  // namespace

TEST(HidReport, ParsesAndMapsEveryCode)
{
    // A code has meaning together with its class alone: code 2 takes a picture in class 1 and does
    // nothing in class 2. Different codes may share an action, as 8 in class 1 and 4 in class 2
    // both zoom in.
    struct Case {
        uint8_t eventClass, code;
        KeyAction action;
    } cases[] = {
        {1, 1, KeyAction::RecordToggle}, {1, 2, KeyAction::TakePicture}, {1, 8, KeyAction::ZoomIn},
        {1, 9, KeyAction::ZoomOut},      {1, 24, KeyAction::NextColourMode}, {2, 4, KeyAction::ZoomIn},
        {2, 5, KeyAction::TakePicture},  {2, 6, KeyAction::ZoomOut},     {1, 3, KeyAction::None},
        {2, 2, KeyAction::None},         {3, 2, KeyAction::None},        {0, 5, KeyAction::None},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseHidReport(Report(c.eventClass, c.code));
        // Must stop the test on failure, since the lines below dereference the result. Unknown
        // keys parse as well; it is the mapping that turns them into None.
        ASSERT_TRUE(parsed) << int(c.eventClass) << "/" << int(c.code);
        EXPECT_EQ(parsed->eventClass, c.eventClass);
        EXPECT_EQ(parsed->keyCode, c.code);
        EXPECT_EQ(HidKeyAction(*parsed), c.action) << int(c.eventClass) << "/" << int(c.code);
    }
}

TEST(HidReport, BadReportsGiveNothing)
{
    for (size_t marker : {size_t(1), size_t(2), size_t(5), size_t(6)}) {
        auto r = Report(1, 2);
        // Flips every bit of one marker, so 0x5A becomes 0xA5 and can't match by chance. The other
        // three markers stay right, which shows that each is checked by itself.
        r[marker] ^= 0xFF;
        EXPECT_FALSE(ParseHidReport(r)) << "marker byte " << marker;
    }
    auto r = Report(1, 2);
    // Six bytes end just before the last marker in byte 6. Seven are the least that can be parsed,
    // as the last check shows.
    EXPECT_FALSE(ParseHidReport(std::span<const uint8_t>(r.data(), 6)));  // short
    EXPECT_FALSE(ParseHidReport(std::span<const uint8_t>()));
    // Bytes 7 and after are not read.
    r[20] = 0xEE;
    EXPECT_TRUE(ParseHidReport(r));
    EXPECT_TRUE(ParseHidReport(std::span<const uint8_t>(r.data(), 7)));
}

TEST(ExtensionUnitKey, ValuesToActions)
{
    // Value 2 is one button for both ends of a recording; the flag passed with it decides between
    // start and stop.
    EXPECT_EQ(ExtensionUnitKeyAction(2, false, 2), KeyAction::RecordStart);
    EXPECT_EQ(ExtensionUnitKeyAction(2, true, 2), KeyAction::RecordStop);
    // The last argument chooses how value 6 is answered: 1 gives TakePicture and 2 gives
    // StillFromDevice.
    EXPECT_EQ(ExtensionUnitKeyAction(6, false, 1), KeyAction::TakePicture);
    EXPECT_EQ(ExtensionUnitKeyAction(6, false, 2), KeyAction::StillFromDevice);
    EXPECT_EQ(ExtensionUnitKeyAction(16, false, 2), KeyAction::ZoomIn);
    EXPECT_EQ(ExtensionUnitKeyAction(32, false, 2), KeyAction::ZoomOut);
    for (uint32_t nothing : {0u, 1u, 255u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(ExtensionUnitKeyAction(nothing, false, 1), KeyAction::None);
}

TEST(KeyGate, RulesOfTheWindowState)
{
    using A = KeyAction;
    using S = KeySource;
    struct Case {
        A action;
        S source;
        // The three state values are, in order, browse view, the current mode and whether a still
        // is busy. Mode 1 lets all the tested actions through as long as the other two are false.
        KeyGateState state;
        A result;
    } cases[] = {
        {A::TakePicture, S::Hid, {false, 1, false}, A::TakePicture},
        {A::TakePicture, S::Hid, {true, 1, false}, A::None},   // browse view
        {A::TakePicture, S::Hid, {false, 3, false}, A::None},  // recording
        {A::TakePicture, S::Hid, {false, 5, false}, A::None},  // page-turn scanning
        {A::TakePicture, S::Hid, {false, 1, true}, A::None},   // a still is busy
        {A::ZoomIn, S::Hid, {false, 5, false}, A::ZoomIn},
        {A::ZoomOut, S::Hid, {false, 3, false}, A::None},
        {A::ZoomIn, S::Hid, {true, 1, false}, A::None},
        {A::RecordToggle, S::Hid, {false, 1, false}, A::RecordStart},
        {A::RecordToggle, S::Hid, {false, 3, false}, A::RecordStop},
        {A::RecordToggle, S::Hid, {false, 0, false}, A::None},
        {A::RecordToggle, S::Hid, {false, 5, false}, A::None},
        {A::NextColourMode, S::Hid, {false, 1, false}, A::NextColourMode},
        {A::NextColourMode, S::Hid, {true, 1, false}, A::None},
        {A::ZoomIn, S::ExtensionUnit, {false, 5, false}, A::None},  // extension unit: not in mode 5
        {A::ZoomIn, S::ExtensionUnit, {false, 1, false}, A::ZoomIn},
        {A::StillFromDevice, S::ExtensionUnit, {false, 1, false}, A::StillFromDevice},
        {A::StillFromDevice, S::ExtensionUnit, {false, 1, true}, A::None},
        {A::RecordStart, S::ExtensionUnit, {false, 1, false}, A::RecordStart},
        {A::RecordStart, S::ExtensionUnit, {true, 1, false}, A::None},
        {A::None, S::Hid, {false, 1, false}, A::None},
    };
    int i = 0;
    // The gate may also change an action: RecordToggle comes out as RecordStart in mode 1, as
    // RecordStop in mode 3 and as None in modes 0 and 5.
    for (const Case& c : cases) EXPECT_EQ(GateKeyAction(c.action, c.source, c.state), c.result) << "case " << i++;
}

TEST(KeyGate, NextColourModeCycles)
{
    // The order runs downwards, 2, 1, 0 and back to 2. A value outside it, such as 9, enters the
    // cycle at 2.
    EXPECT_EQ(NextOutputImageFormat(2), 1);
    EXPECT_EQ(NextOutputImageFormat(1), 0);
    EXPECT_EQ(NextOutputImageFormat(0), 2);
    EXPECT_EQ(NextOutputImageFormat(9), 2);
}
