/*
 * Drives the picture buttons, check boxes, radio controls and picture control with synthetic mouse
 * events, then checks both the state they report and the pixels they paint. Each state gets a
 * picture of its own colour, so one rendered pixel tells which picture was chosen. The
 * table-driven tests use the expected picture number as an index into a colour array, which ties
 * the order of the SetPictures arguments to the controls' enum values. The remaining tests cover
 * clicks, grouping, hover, menus, backgrounds and text placement, mostly on controls that are
 * never shown, since events and rendering go straight to the widget.
 */
#include "control_test_support.h"

#include "controls/button.h"
#include "controls/picture_ctrl.h"
#include "controls/radio_button.h"

#include <QButtonGroup>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

using test::PixelAt;
using test::SolidPicture;

const QColor kNormal(200, 0, 0), kHover(0, 200, 0), kDown(0, 0, 200), kDisabled(90, 90, 90), kExtra(200, 200, 0);

// Files are cached by name for the whole run, so a name has to keep one colour: asking for "n.png"
// with another colour would return the old picture.
QString pic(const char* name, const QColor& color) { return SolidPicture(name, {20, 20}, color); }

// Rows are filled by position, with disabled before checked. expected is a picture number and also
// the index of its colour.
struct ButtonStateCase {
    const char* what;
    bool withCheckState;
    bool hovered, pressed, disabled, checked;
    int expected;
};

class ButtonPictureTest : public ::testing::TestWithParam<ButtonStateCase> {
protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_P(ButtonPictureTest, StateChoosesPicture) {
    const ButtonStateCase& c = GetParam();
    std::unique_ptr<FButton> button(c.withCheckState ? new FButton_WithCheckState : new FButton);
    button->resize(20, 20);
    button->SetPictures(pic("n.png", kNormal), pic("h.png", kHover), pic("d.png", kDown), pic("x.png", kDisabled));
    // The mouse comes first because a disabled Qt widget ignores mouse events; disabling earlier
    // would leave the "disabled beats hovered" rows without any hover.
    if (c.hovered) test::MoveMouse(button.get(), {5, 5});
    if (c.pressed) test::PressLeft(button.get(), {5, 5});
    // Set after the press, so the check has the row's value whatever the press did to it.
    button->setChecked(c.checked);
    if (c.disabled) button->SetDisabled(true);

    EXPECT_EQ(button->CurrentPicture(), c.expected) << c.what;
    // Has to follow the numbering of the FButton::Pic values, as expected indexes it.
    const QColor colors[] = {kNormal, kHover, kDown, kDisabled};
    EXPECT_EQ(PixelAt(button.get(), {10, 10}), colors[c.expected]) << c.what << ": the chosen picture is painted";
}

// The two kinds rank their states differently. A plain button puts disabled and pressed above
// hovered and ignores the check; with check state, checked comes before everything else tested.
// The last row is hovered, disabled and checked at once and still expects PicDown, painted as (0,
// 0, 200).
INSTANTIATE_TEST_SUITE_P(
    States, ButtonPictureTest,
    ::testing::Values(
        ButtonStateCase{"plain: normal", false, false, false, false, false, FButton::PicNormal},
        ButtonStateCase{"plain: hovered", false, true, false, false, false, FButton::PicHover},
        ButtonStateCase{"plain: pressed beats hovered", false, true, true, false, false, FButton::PicDown},
        ButtonStateCase{"plain: disabled", false, false, false, true, false, FButton::PicDisabled},
        ButtonStateCase{"plain: disabled beats hovered", false, true, false, true, false, FButton::PicDisabled},
        ButtonStateCase{"plain: checked is not shown", false, false, false, false, true, FButton::PicNormal},
        ButtonStateCase{"check state: normal", true, false, false, false, false, FButton::PicNormal},
        ButtonStateCase{"check state: hovered", true, true, false, false, false, FButton::PicHover},
        ButtonStateCase{"check state: disabled", true, true, false, true, false, FButton::PicDisabled},
        ButtonStateCase{"check state: checked shows down", true, false, false, false, true, FButton::PicDown},
        ButtonStateCase{"check state: checked beats hovered", true, true, false, false, true, FButton::PicDown},
        ButtonStateCase{"check state: checked beats disabled", true, true, false, true, true, FButton::PicDown}));

// The order of the flags differs from ButtonStateCase: here checked comes before disabled.
struct IndicatorCase {
    const char* what;
    bool hovered, checked, disabled;
    int expected;
};

class IndicatorPictureTest : public ::testing::TestWithParam<IndicatorCase> {
protected:
    void SetUp() override { test::EnsureApplication(); }
};

TEST_P(IndicatorPictureTest, StateChoosesIndicator) {
    const IndicatorCase& c = GetParam();
    FCheckBox box;
    box.resize(120, 24);
    // Five pictures instead of four: a checked control has a hover picture of its own. The
    // arguments follow the order of the colors array below.
    box.SetPictures(pic("n.png", kNormal), pic("h.png", kHover), pic("d.png", kDown), pic("x.png", kDisabled),
                    pic("e.png", kExtra));
    if (c.hovered) test::MoveMouse(&box, {5, 5});
    box.setChecked(c.checked);
    if (c.disabled) box.SetDisabled(true);
    EXPECT_EQ(box.CurrentPicture(), c.expected) << c.what;
    const QColor colors[] = {kNormal, kHover, kDown, kDisabled, kExtra};
    // The indicator sits at the left edge, vertically centred, at its own size.
    EXPECT_EQ(box.IndicatorRect(box.rect()), QRect(0, 2, 20, 20));
    // The control is 24 high and the picture 20, leaving (24 - 20) / 2 = 2 rows above it, so (10,
    // 12) is near the middle of the indicator.
    EXPECT_EQ(PixelAt(&box, {10, 12}), colors[c.expected]) << c.what;
}

// Disabled wins over both other flags here, unlike the check-state button above, where checked
// wins over disabled.
INSTANTIATE_TEST_SUITE_P(
    States, IndicatorPictureTest,
    ::testing::Values(IndicatorCase{"unchecked", false, false, false, FRadioButton::PicUnchecked},
                      IndicatorCase{"checked", false, true, false, FRadioButton::PicChecked},
                      IndicatorCase{"unchecked, hovered", true, false, false, FRadioButton::PicUncheckedHover},
                      IndicatorCase{"checked, hovered", true, true, false, FRadioButton::PicCheckedHover},
                      IndicatorCase{"disabled wins over checked", false, true, true, FRadioButton::PicDisabled},
                      IndicatorCase{"disabled wins over hovered", true, false, true, FRadioButton::PicDisabled}));

TEST(ButtonBehaviourTest, RadioStaysCheckedCheckBoxToggles) {
    test::EnsureApplication();
    QWidget parent;
    auto* radio = new FRadioButton(&parent);
    auto* box = new FCheckBox(&parent);
    for (auto* control : {static_cast<FRadioButton*>(radio), static_cast<FRadioButton*>(box)}) control->resize(60, 20);

    // A full click needs both halves: the press changes the check, the release completes the
    // click.
    const auto click = [](QWidget* w) {
        test::PressLeft(w, {3, 3});
        test::ReleaseLeft(w, {3, 3});
    };
    click(radio);
    EXPECT_TRUE(radio->isChecked());
    click(radio);
    EXPECT_TRUE(radio->isChecked()) << "a radio control stays checked when clicked again";

    click(box);
    EXPECT_TRUE(box->isChecked());
    click(box);
    EXPECT_FALSE(box->isChecked()) << "a check box toggles";
}

// A stock Qt button toggles on release; these controls toggle on press and emit clicked only once
// the button is released inside. Code that reads the check during a press therefore sees the new
// value already.
TEST(ButtonBehaviourTest, CheckChangesOnPressAndClickFollowsReleaseInside) {
    test::EnsureApplication();
    FCheckBox box;
    box.resize(60, 20);
    QSignalSpy clicked(&box, &FButtonBase::clicked);
    test::PressLeft(&box, {3, 3});
    EXPECT_TRUE(box.isChecked()) << "the press itself changes the check";
    EXPECT_TRUE(box.IsPressed());
    EXPECT_EQ(clicked.count(), 0);
    test::ReleaseLeft(&box, {3, 3});
    EXPECT_FALSE(box.IsPressed());
    EXPECT_EQ(clicked.count(), 1);

    test::PressLeft(&box, {3, 3});
    // The control is 60 wide, so x = 300 lies well outside it.
    test::ReleaseLeft(&box, {300, 3});  // released outside: no click
    EXPECT_EQ(clicked.count(), 1);
}

// Dialogs listen to a button group for the operator's choice: a mouse click reaches it.
TEST(ButtonBehaviourTest, AMouseClickReachesTheButtonGroup) {
    test::EnsureApplication();
    QWidget parent;
    QButtonGroup group;
    // The controls are declared after their parent and so destroyed first, which takes them off
    // its child list; the other way round the parent would try to delete stack objects.
    FRadioButton first(&parent), second(&parent);
    group.addButton(&first, 4);
    // Ids 4 and 7 cannot be mistaken for the positions 0 and 1 in the group.
    group.addButton(&second, 7);
    second.resize(60, 20);
    QSignalSpy ids(&group, &QButtonGroup::idClicked);
    test::PressLeft(&second, {3, 3});
    test::ReleaseLeft(&second, {3, 3});
    ASSERT_EQ(ids.count(), 1);
    EXPECT_EQ(ids.at(0).at(0).toInt(), 7);
    // second is already checked now, so this also covers a repeated press that is abandoned
    // outside.
    test::PressLeft(&second, {3, 3});
    test::ReleaseLeft(&second, {300, 3});  // released outside: no choice
    EXPECT_EQ(ids.count(), 1);
}

TEST(ButtonBehaviourTest, SiblingRadiosAreExclusive) {
    test::EnsureApplication();
    QWidget parent;
    FRadioButton first(&parent), second(&parent);
    first.setChecked(true);
    // No group is set up: sharing a parent is enough, and the press alone moves the check, without
    // a release.
    test::PressLeft(&second, {2, 2});
    EXPECT_TRUE(second.isChecked());
    EXPECT_FALSE(first.isChecked());
}

TEST(ButtonBehaviourTest, HoverFollowsMoveAndLeave) {
    test::EnsureApplication();
    FButton button;
    button.resize(20, 20);
    EXPECT_FALSE(button.IsHovered());
    // A move event is enough to start hovering; no enter event is sent.
    test::MoveMouse(&button, {4, 4});
    EXPECT_TRUE(button.IsHovered());
    test::LeaveWidget(&button);
    EXPECT_FALSE(button.IsHovered());

    // Hidden while hovered and pressed (a view switch): it comes back at rest.
    button.show();
    test::MoveMouse(&button, {4, 4});
    test::PressLeft(&button, {4, 4});
    // The test sends neither a leave nor a release, so going through hide and show has to clear
    // both flags. The control is shown beforehand because only a visible widget can be hidden and
    // get the hide event.
    button.hide();
    button.show();
    EXPECT_FALSE(button.IsHovered());
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(button.CurrentPicture(), FButton::PicNormal);
}

TEST(ButtonBehaviourTest, AttachedMenuOpensUnderTheControlOnPress) {
    test::EnsureApplication();
    QWidget window;
    window.resize(200, 100);
    auto* button = new FButton(&window);
    button->setGeometry(20, 10, 40, 30);
    QMenu menu(&window);
    menu.addAction("Options");
    button->AttachMenu(&menu);
    window.show();
    // The call returns with the menu still open, so the menu does not hold up the press handler
    // until it closes.
    test::PressLeft(button, {5, 5});
    EXPECT_TRUE(menu.isVisible());
    // The button's lower edge is at 10 + 30 = 40 in the window and its left edge at 20; the menu
    // has to start at or below the one and exactly at the other.
    EXPECT_GE(menu.pos().y(), button->mapToGlobal(QPoint(0, button->height())).y());
    EXPECT_EQ(menu.pos().x(), button->mapToGlobal(QPoint(0, 0)).x());
    menu.close();
}

TEST(ButtonDrawingTest, BorrowsTheParentBackground) {
    test::EnsureApplication();
    QWidget owner;
    owner.resize(100, 40);
    QPixmap background(100, 40);
    background.fill(Qt::yellow);
    {
        // The painter gets its own block so that it has finished with the pixmap before a control
        // draws from it.
        QPainter painter(&background);
        painter.fillRect(50, 0, 50, 40, Qt::cyan);
    }
    auto* button = new FButton(&owner);  // no pictures: only the background shows
    button->setGeometry(60, 5, 30, 30);
    button->SetBackgroundSource(&background, &owner);
    // Pixel (2, 2) of a control at (60, 5) is (62, 7) in the owner, in the cyan half from x = 50
    // on. After the move to (10, 5) it is (12, 7), in the yellow half.
    EXPECT_EQ(PixelAt(button, {2, 2}), QColor(Qt::cyan));
    button->move(10, 5);
    EXPECT_EQ(PixelAt(button, {2, 2}), QColor(Qt::yellow)) << "follows the control's place in the owner";
}

TEST(ButtonDrawingTest, MissingPicturesPaintNothingAndKeepWorking) {
    test::EnsureApplication();
    FButton button;
    button.resize(20, 20);
    const QString missing = test::PictureDir() + "/missing.png";
    button.SetPictures(missing, missing, missing, missing);
    // Without a picture the pixel stays fully transparent, and the clicks below still have to
    // work.
    EXPECT_EQ(PixelAt(&button, {10, 10}).alpha(), 0);
    QSignalSpy clicked(&button, &FButtonBase::clicked);
    test::PressLeft(&button, {5, 5});
    test::ReleaseLeft(&button, {5, 5});
    EXPECT_EQ(clicked.count(), 1);
}

// The bounding box of the white pixels of an image.
QRect inkBox(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first matching pixel sets the box.
    // An image without ink returns it unchanged, hence the isEmpty checks in the callers. Both
    // limits of 128 drop faint edge pixels and dark pictures behind the text.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 128 && image.pixelColor(x, y).lightness() > 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ButtonDrawingTest, AlignmentCodesPlaceTheText) {
    test::EnsureApplication();
    const QSize size(200, 80);
    struct Case { int code; bool left, right, top, bottom; };
    // left/right/top/bottom: the text touches that third of the control.
    const Case cases[] = {{0, true, false, true, false},  {1, false, false, false, false},
                          {2, false, true, true, false},  {3, false, false, true, false},
                          {4, false, false, false, true}, {9, false, false, false, false}};
    for (const Case& c : cases) {
        FButton button;
        button.resize(size);
        button.SetText("Scan");
        button.SetAlign(c.code);
        const QRect ink = inkBox(test::Render(&button));
        ASSERT_FALSE(ink.isEmpty()) << c.code;
        // With integer division the limits are 66 and 133 across the width of 200, and 26 and 53
        // down the height of 80.
        EXPECT_EQ(ink.left() < size.width() / 3, c.left) << "code " << c.code;
        EXPECT_EQ(ink.right() > 2 * size.width() / 3, c.right) << "code " << c.code;
        EXPECT_EQ(ink.top() < size.height() / 3, c.top) << "code " << c.code;
        EXPECT_EQ(ink.bottom() > 2 * size.height() / 3, c.bottom) << "code " << c.code;
    }
}

TEST(PictureCtrlTest, FitPlacementKeepsSmallPicturesAtTopLeft) {
    test::EnsureApplication();
    FPictureCtrl control;
    control.resize(40, 40);
    control.SetPicture(SolidPicture("small.png", {10, 8}, kHover));
    control.SetPlacement(PlacementFit);
    // A picture smaller than the control is neither enlarged nor centred.
    EXPECT_EQ(control.PictureRect(control.rect()), QRect(0, 0, 10, 8));
    EXPECT_EQ(PixelAt(&control, {2, 2}), kHover);
    EXPECT_EQ(PixelAt(&control, {20, 20}).alpha(), 0);

    control.SetPicture(SolidPicture("large.png", {80, 40}, kDown));
    // 80 x 40 is halved to 40 x 20 to fit the width, and the spare height is shared: (40 - 20) / 2
    // = 10 above it.
    EXPECT_EQ(control.PictureRect(control.rect()), QRect(0, 10, 40, 20));
    control.SetPlacement(PlacementStretch);
    // Under the fit placement row 2 lay above the picture, so finding colour here proves the
    // stretch.
    EXPECT_EQ(PixelAt(&control, {2, 2}), kDown);
}

TEST(RadioTextAlignTest, TextGoesInsideThePictureLessMargins) {
    test::EnsureApplication();
    FRadioButton_WithTextAlign control;
    control.resize(100, 40);
    // Dark enough for inkBox to skip, so only the text is measured.
    const QString p = SolidPicture("wide.png", {80, 30}, QColor(40, 40, 40));
    control.SetPictures(p, p, p, p, p);
    control.SetTextMargins(10, 4, 6, 2);
    // The 80 x 30 picture sits at x = 0 and y = (40 - 30) / 2 = 5. The margins are left, top,
    // right and bottom: x = 10, y = 5 + 4 = 9, width 80 - 10 - 6 = 64, height 30 - 4 - 2 = 24.
    EXPECT_EQ(control.TextRect(control.rect()), QRect(10, 9, 64, 24));
    control.SetText("Single");
    control.SetAlign(AlignLeftTop);
    const QRect ink = inkBox(test::Render(&control));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 10);
    EXPECT_GE(ink.top(), 9);
    // 73 is the last column of the text rectangle: 10 + 64 - 1.
    EXPECT_LE(ink.right(), 73);
}

}  // namespace
}  // namespace qm
