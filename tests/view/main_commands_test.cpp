/*
 * Pins the text of the main window's title and the placing of the colour indicators, both computed
 * from plain values without opening a window.
 */
#include <gtest/gtest.h>

#include "app/view/main_commands.h"

using namespace qm;

TEST(MainWindowTitle, TheAssistModeAddsItsNameTheBookAndTheFourDigitPageNumber) {
    TitleParts parts{"Quillmere", false, "Assist", "Atlas", 6};
    EXPECT_EQ(MainWindowTitle(parts), "Quillmere");
    parts.assistMode = true;
    // Positions count from 0, so 6 is shown as 0007; a negative one drops the book as well. Four
    // digits are a minimum.
    EXPECT_EQ(MainWindowTitle(parts), "Quillmere  -  Assist  -  Atlas 0007");
    parts.pagePosition = -1;
    EXPECT_EQ(MainWindowTitle(parts), "Quillmere  -  Assist");
    parts.pagePosition = 12344;
    EXPECT_EQ(MainWindowTitle(parts), "Quillmere  -  Assist  -  Atlas 12345");
}

TEST(ColourIndicators, OneRowOfEqualSizeTenPixelsApart) {
    const auto rects = ColourIndicatorRects({1400, 900}, {86, 24});
    EXPECT_EQ(rects[0], QRect((1400 - 5 * 86 - 20) / 2, 900 - 120 - 12 + 45, 86, 24));
    for (size_t i = 1; i < rects.size(); ++i) {
        // QRect::right() is the last pixel inside, hence the extra 1.
        EXPECT_EQ(rects[i].left(), rects[i - 1].right() + 1 + 10);
        EXPECT_EQ(rects[i].top(), rects[0].top());
        EXPECT_EQ(rects[i].size(), rects[0].size());
    }
}
