/*
 * Checks that the tree uses the skinned bars as its real scroll bars, and that a skinned bar
 * adapts its arrows and thumb to its length and range.
 */
#include "control_test_support.h"

#include "controls/tree_scroll_bar.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TreeScrollBarTest, TreeCarriesSkinnedBarsThatKeepScrolling) {
    test::EnsureApplication();
    CScrollBarTree tree;
    tree.resize(200, 150);
    // The tree takes ownership of the items. 200 rows in a height of 150 make sure there is
    // something to scroll.
    for (int i = 0; i < 200; ++i) tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QString("Book %1").arg(i)}));
    tree.show();
    EXPECT_EQ(tree.verticalScrollBar(), tree.VerticalCover());
    EXPECT_EQ(tree.horizontalScrollBar(), tree.HorizontalCover());
    EXPECT_EQ(tree.VerticalCover()->orientation(), Qt::Vertical);
    EXPECT_EQ(tree.HorizontalCover()->orientation(), Qt::Horizontal);
    ASSERT_GT(tree.VerticalCover()->maximum(), 0);
    tree.scrollToItem(tree.topLevelItem(150));
    EXPECT_GT(tree.VerticalCover()->value(), 0) << "the toolkit's scrolling still drives the bar";
}

TEST(TreeScrollBarTest, ShortBarsShrinkTheArrowsAndHideTheThumb) {
    test::EnsureApplication();
    CScrollBarEx bar(1);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.resize(14, 200);
    const int normalArrow = bar.ArrowLength();
    EXPECT_GT(normalArrow, 0);
    EXPECT_TRUE(bar.DrawsThumb());
    struct Case { int length; bool thumb; };
    // The thumb disappears between 46 and 45 pixels, so both sides of the limit are tried.
    for (const Case c : {Case{45, false}, Case{46, true}}) {
        bar.resize(14, c.length);
        EXPECT_EQ(bar.DrawsThumb(), c.thumb) << c.length;
    }
    // Two pixels too short for both full arrows. If an arrow were 10, the length would be 18 and
    // each arrow (18 - 1) / 2 = 8.
    const int shortLength = 2 * normalArrow - 2;
    bar.resize(14, shortLength);
    EXPECT_EQ(bar.ArrowLength(), (shortLength - 1) / 2);
    bar.setRange(0, 0);
    bar.resize(14, 200);
    EXPECT_FALSE(bar.DrawsThumb()) << "nothing to scroll";
}

}  // namespace
}  // namespace qm
