// The tool panels' state: rotate steps, tone bars, pen choices, seal rules and the
// views' modified flags with the save prompt.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include "pipeline/edit/editor_views.h"
#include "pipeline/edit/pen_settings.h"
#include "pipeline/edit/rotate_steps.h"
#include "pipeline/edit/seal_rules.h"
#include "pipeline/edit/tone_bars.h"

namespace qm {
namespace {

TEST(RotateSteps, StepsBackAndForthReturnToExactlyZeroWhateverTheSign) {
    struct Case { const char* name; std::vector<std::pair<const char*, bool>> presses; double angle; };
    // Each press is the typed step and a direction, true for forward. The sign of the text is
    // dropped, so "-5" forward gives 5; a comma works as a decimal point; text that is no number
    // leaves the angle alone.
    const Case cases[] = {
        {"< then >", {{"5", false}, {"5", true}}, 0.0},
        {"-5 like 5", {{"-5", true}}, 5.0},
        {"-5 back with 5", {{"-5", true}, {"5", false}}, 0.0},
        {"decimal steps", {{"0.1", true}, {"0.1", true}, {"0.1", true}, {"0.3", false}}, 0.0},
        {"decimal comma", {{"2,5", true}, {"0.5", false}}, 2.0},
        {"two lefts", {{"1.25", false}, {"1.25", false}}, -2.5},
        {"not a number", {{"abc", true}, {"", false}}, 0.0},
    };
    for (const Case& c : cases) {
        RotateSteps steps;
        for (const auto& [text, forward] : c.presses) steps.Step(QString::fromUtf8(text), forward);
        // Adding plain doubles would fail here: 0.1 + 0.1 + 0.1 - 0.3 leaves about 5.6e-17 and not
        // 0.
        EXPECT_EQ(steps.Angle(), c.angle) << c.name;  // exact, not near
        if (c.angle == 0.0) {
            // -0.0 compares equal to 0.0, so the check above cannot tell them apart and the sign
            // bit is tested on its own.
            EXPECT_FALSE(std::signbit(steps.Angle())) << c.name << ": not -0";
        }
    }
}

TEST(ToneBars, SaveAndResetOnlyWhileABarIsOffTheMiddle) {
    ToneBars bars;
    EXPECT_FALSE(bars.SaveResetEnabled());
    bars.Set(ToneBars::Saturation, 5);
    bars.Set(ToneBars::Contrast, 0);
    bars.Set(ToneBars::Sharpness, 9);  // clamped to 6
    // A bar has positions 0 to 6 with 3 as the middle, and its value is the position minus 3: 5
    // gives 2, 0 gives -3, and 9 is held at 6 and gives 3.
    EXPECT_EQ(bars.Value(ToneBars::Saturation), 2);
    EXPECT_EQ(bars.Value(ToneBars::Contrast), -3);
    EXPECT_EQ(bars.Value(ToneBars::Sharpness), 3);
    EXPECT_TRUE(bars.SaveResetEnabled());
    for (ToneBars::Bar bar : {ToneBars::Saturation, ToneBars::Contrast}) {
        bars.Set(bar, 3);
        EXPECT_TRUE(bars.SaveResetEnabled()) << "sharpness is still off";
    }
    bars.Set(ToneBars::Sharpness, 3);
    EXPECT_FALSE(bars.SaveResetEnabled()) << "all three back at 3";

    bars.Set(ToneBars::Contrast, 1);
    // True keeps the bar positions when the panel is shown, so contrast stays at 1 - 3 = -2. False
    // puts the bars back to the middle.
    bars.OnShown(true);
    EXPECT_EQ(bars.Value(ToneBars::Contrast), -2) << "kept values stay";
    bars.OnShown(false);
    EXPECT_EQ(bars.Position(ToneBars::Contrast), 3);
    EXPECT_FALSE(bars.SaveResetEnabled());
}

TEST(PenSettings, ColourChoiceSelectsTheRectangleAndButtonsCarryThePanelColours) {
    PenSettings pen;
    EXPECT_EQ(pen.Width(), 29);
    pen.SetShape(edit::PenShape::Brush);
    EXPECT_TRUE(pen.WidthShown());
    pen.SetWidth(0);
    // The width has a lower limit of 1, so 0 is raised and not refused.
    EXPECT_EQ(pen.Width(), 1);
    ASSERT_TRUE(pen.ChooseColourButton(6));
    // The lowest byte is red, so 0xFE00FF reads as red 255, green 0 and blue 254.
    EXPECT_EQ(pen.Colour(), 0xFE00FFu) << "magenta with blue 254";
    EXPECT_EQ(pen.Shape(), edit::PenShape::Rectangle);
    // Choosing a colour switched from the brush to the rectangle, and the width control is hidden
    // for that shape.
    EXPECT_FALSE(pen.WidthShown());
    pen.SetShape(edit::PenShape::Ellipse);
    pen.ChooseColour(0x123456);
    EXPECT_EQ(pen.Shape(), edit::PenShape::Rectangle) << "the picker's colour too";
    EXPECT_FALSE(pen.ChooseColourButton(8));
    // Index 8 is no button: the call returns false and the colour picked before stays.
    EXPECT_EQ(pen.Colour(), 0x123456u);
}

TEST(SealRules, SizeFactorByWidthWithTheBoundaryWidthsAtFullSize) {
    // The widths 500, 1000, 2000 and 3000 themselves get factor 1; the ranges between them get 2,
    // 5 and 7, and anything above 3000 gets 10. Widening a range by one pixel to include its
    // boundary would break these cases.
    const std::pair<int, int> cases[] = {
        {1, 1},     {499, 1},  {500, 1},  {501, 2},  {999, 2},   {1000, 1},  {1001, 5},
        {1999, 5},  {2000, 1}, {2001, 7}, {2999, 7}, {3000, 1},  {3001, 10}, {8000, 10},
    };
    for (const auto& [width, factor] : cases) EXPECT_EQ(SealSizeFactor(width), factor) << width;
}

TEST(SealRules, FileChecksGiveTheirMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension is deliberate: the format check must ignore case.
    const QString good = dir.filePath("seal.PNG");
    ASSERT_TRUE(cv::imwrite(good.toStdString(), cv::Mat(40, 40, CV_8UC3, cv::Scalar(0, 0, 255))));
    const QString goodJpg = dir.filePath("seal.jpg");
    ASSERT_TRUE(cv::imwrite(goodJpg.toStdString(), cv::Mat(40, 40, CV_8UC3, cv::Scalar(0, 0, 255))));
    // An accepted extension with content that does not decode, so the format check passes and the
    // reading fails.
    const QString garbage = dir.filePath("broken.bmp");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString tiff = dir.filePath("seal.tif");
    ASSERT_TRUE(cv::imwrite(tiff.toStdString(), cv::Mat(40, 40, CV_8UC3, cv::Scalar(0, 0, 255))));
    struct Case { QString path; SealFileCheck check; const char* message; };
    // The format is judged before the file is read. The TIFF is a good picture and is still
    // refused, and "seal" does not exist but is reported as a bad format because it has no
    // extension.
    const Case cases[] = {
        {good, SealFileCheck::Ok, ""},
        {goodJpg, SealFileCheck::Ok, ""},
        {tiff, SealFileCheck::BadFormat, "图片格式错误"},
        {dir.filePath("seal"), SealFileCheck::BadFormat, "图片格式错误"},
        {garbage, SealFileCheck::Unreadable, "印章图片导入失败"},
        {dir.filePath("missing.jpg"), SealFileCheck::Unreadable, "印章图片导入失败"},
    };
    for (const Case& c : cases) {
        const SealFileCheck check = CheckSealFile(c.path);
        EXPECT_EQ(check, c.check) << c.path.toStdString();
        EXPECT_EQ(SealFileMessage(check), QString::fromUtf8(c.message)) << c.path.toStdString();
    }
}

TEST(EditorViews, OnePromptPerModifiedViewInViewOrderAndNoSecondRound) {
    EditorViews views;
    EXPECT_FALSE(views.HasSelection()) << "no view selected at first: tools do nothing";
    views.Select(2);
    views.SetModified(2, true);
    views.Select(0);
    views.SetModified(0, true);
    // The views were marked in the order 2, 0 and come back as 0, 2. Taking the list also clears
    // the flags, so the next call returns nothing and the operator is not asked twice.
    EXPECT_EQ(views.TakeViewsToPrompt(), (std::vector<int>{0, 2})) << "two modified views, two prompts";
    EXPECT_TRUE(views.TakeViewsToPrompt().empty());
    EXPECT_FALSE(views.AnyModified());

    views.SetModified(1, true);
    views.SetModified(1, false);  // saved or reset
    EXPECT_TRUE(views.TakeViewsToPrompt().empty());
    // The views are 0 to 2. Marking view 7 has no effect, and selecting view 3 drops the earlier
    // selection of view 0 instead of keeping it.
    views.SetModified(7, true);
    views.Select(3);
    EXPECT_EQ(views.Selected(), EditorViews::kNoView);
    EXPECT_FALSE(views.AnyModified());
}

}  // namespace
}  // namespace qm
