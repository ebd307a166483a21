/*
 * Exercises the steps that finish a scanned page: colour conversion, resolution stamping, page
 * numbers, thumbnails, blank page removal, seals, enlarged stills and the later change of a page's
 * colour mode. Each test that needs files builds them in its own temporary folder, runs a step on
 * them, then reloads the result or compares its bytes with those read beforehand. The colour
 * change tests lay out a book with Source copies and Processed pages, because that step reads the
 * first and replaces the second. The last tests inject failing renames and exceptions through
 * process-wide hooks, which have to be taken out again before the results are checked.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/base/atomic_file.h"

#include "imaging/engine/entry_guard.h"
#include "imaging/qm/qm.h"
#include "pipeline/finishing/blank_page.h"
#include "pipeline/finishing/colour_mode.h"
#include "pipeline/finishing/interpolated_still.h"
#include "pipeline/finishing/page_colour_change.h"
#include "pipeline/finishing/page_number.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/finishing/qm_image_ptr.h"
#include "pipeline/finishing/resolution_stamp.h"
#include "pipeline/finishing/seal_composition.h"

namespace qm {
namespace {

// A file that cannot be opened reads as an empty array, just like an empty file, so comparing two
// results does not by itself prove that either file exists.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folder first, so tests can name paths in a book that does not exist yet. The
// ASSERT needs a void function and on failure leaves only Save, not the calling test.
void Save(const cv::Mat& mat, const QString& path, int dpi = 96) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QmImagePtr image(qmImageFromMat(mat, dpi, dpi));
    ASSERT_EQ(qmSaveImage(image.get(), path, 95), QM_OK) << path.toStdString();
}

QmImagePtr Load(const QString& path) { return QmImagePtr(qmLoadImage(path)); }

// A page with a few lines of dark "text" on white paper.
cv::Mat TextPage(cv::Size size = {400, 300}) {
    // At the default 400 x 300 the bars lie at y = 40, 70 and so on to 250, eight in all. The disc
    // in the middle is red in BGR order and falls inside the limits of RedPixels, so this page is
    // unsuitable where a red count should start at zero.
    cv::Mat page(size, CV_8UC3, cv::Scalar(245, 245, 245));
    for (int y = 40; y < size.height - 40; y += 30) cv::line(page, {30, y}, {size.width - 30, y}, cv::Scalar(20, 20, 20), 3);
    cv::circle(page, {size.width / 2, size.height / 2}, 30, cv::Scalar(30, 30, 200), -1);
    return page;
}

// Pixels that are clearly red (the page number's colour).
int RedPixels(const cv::Mat& bgr, cv::Rect* box = nullptr) {
    // Both limits are inclusive and in BGR order. White paper fails on blue and green (255 is
    // above 110), and dark text fails on red (20 is below 150). With no red pixel the mask is
    // empty and so is the box.
    cv::Mat red;
    cv::inRange(bgr, cv::Scalar(0, 0, 150), cv::Scalar(110, 110, 255), red);
    if (box) *box = cv::boundingRect(red);
    return cv::countNonZero(red);
}

// Two rules act in turn: the callers' replacement of a setting outside 1 to 100, then the
// converter's own rounding to an odd value of at least 3.
TEST(ColourMode, ThresholdRules) {
    struct Case {
        int setting;   // Threshold_FlatToBlackWhite
        int expected;  // the converter's threshold after the caller's replacement
    };
    // An even setting moves up to the next odd value: 50 gives 51 and 100 gives 101. Given
    // directly, 101 is out of range and falls back to 51, as 0 and -7 do. Both 1 and 2 end at the
    // minimum of 3, while 35 is odd already and stays.
    const Case cases[] = {{50, 51}, {100, 101}, {0, 51}, {101, 51}, {-7, 51}, {1, 3}, {2, 3}, {51, 51}, {35, 35}};
    for (const Case& c : cases) {
        ColourModeConverter converter;
        converter.SetThreshold(BlackWhiteThresholdFromSetting(c.setting));
        EXPECT_EQ(converter.Threshold(), c.expected) << "setting " << c.setting;
    }
    // The converter's own rules, for values the callers do not replace.
    const Case raw[] = {{0, 21}, {101, 21}, {-3, 21}, {1, 3}, {64, 65}};
    // Without the callers' replacement an out of range value becomes 21 instead of 51; the
    // rounding is the same, so 64 gives 65.
    for (const Case& c : raw) {
        ColourModeConverter converter;
        converter.SetThreshold(c.setting);
        EXPECT_EQ(converter.Threshold(), c.expected) << "value " << c.setting;
    }
    EXPECT_EQ(ColourModeConverter().Threshold(), 51);
    // The codes do not rise with the index: the fourth radio button gives 6 and the fifth 5, so
    // reordering the buttons changes which mode is chosen.
    const int codes[] = {1, 2, 3, 6, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ColourCodeFromRadioIndex(i), codes[i]);
}

// Apply rewrites the file in place and reports 0 on success. The negative results tell the
// failures apart: -1 for a file that cannot be read as a picture, -2 for an empty path, -3 for an
// unknown code.
TEST(ColourMode, ConvertsTheFileByCodeAndKeepsItsResolution) {
    QTemporaryDir dir;
    struct Case {
        int code;
        int result;
        int channels;
    };
    const Case cases[] = {{ClrMode_gray, 0, 1}, {ClrMode_bw, 0, 1}, {ClrMode_bzyz, 0, 3}, {ClrMode_RemoveBG, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // PNG is lossless, which the check for pure black and white below depends on; JPEG would
        // bring in grey levels around the edges. The code in the name gives each case its own
        // file.
        const QString file = dir.filePath(QString("page%1.png").arg(c.code));
        Save(TextPage(), file, 300);
        ColourModeConverter converter;
        ASSERT_EQ(converter.Apply(file, c.code), c.result);
        QmImagePtr out = Load(file);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->mat.channels(), c.channels);
        EXPECT_EQ(out->mat.size(), cv::Size(400, 300));
        EXPECT_EQ(out->dpiX, 300);
        if (c.code == ClrMode_bw) {
            // The mask marks every value strictly between black and white, so a single leftover
            // grey pixel fails the case.
            cv::Mat grey_levels;
            cv::inRange(out->mat, 1, 254, grey_levels);
            EXPECT_EQ(cv::countNonZero(grey_levels), 0);
        }
    }
    const QString untouched = dir.filePath("colour.png");
    Save(TextPage(), untouched);
    const QByteArray before = ReadAll(untouched);
    ColourModeConverter converter;
    // Colour mode succeeds without touching the file, and an unknown code is refused before
    // anything is written. One byte comparison afterwards covers both calls.
    EXPECT_EQ(converter.Apply(untouched, ClrMode_clr), 0);
    EXPECT_EQ(converter.Apply(untouched, 4), -3);
    EXPECT_EQ(ReadAll(untouched), before);
    EXPECT_EQ(converter.Apply("", ClrMode_gray), -2);
    EXPECT_EQ(converter.Apply(dir.filePath("missing.jpg"), ClrMode_gray), -1);
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no image");
    broken.close();
    EXPECT_EQ(converter.Apply(broken.fileName(), ClrMode_bw), -1);
    // A file that fails to decode must keep its bytes, so a failed conversion does not destroy
    // what was there.
    EXPECT_EQ(ReadAll(broken.fileName()), QByteArray("no image"));
}

// Grey and black and white taken from a grey picture are what the same grey gives as a
// colour picture: the grey path skips the colour, not a step of the conversion.
TEST(ColourMode, AGreyPictureConvertsAsTheSameGreyInColour) {
    cv::Mat grey;
    cv::cvtColor(TextPage({640, 480}), grey, cv::COLOR_BGR2GRAY);
    // Light falling off to one side, so the paper normalisation has work to do.
    for (int x = 0; x < grey.cols; ++x) grey.col(x) -= x / 8;
    // Made after the darkening, so both pictures carry the same falloff. The loop takes 0 off at
    // the left and 79 at column 639 (639 / 8), leaving paper of 245 at 166 there; OpenCV's
    // subtraction saturates, so dark text stops at 0 instead of wrapping round to white.
    cv::Mat asColour;
    cv::cvtColor(grey, asColour, cv::COLOR_GRAY2BGR);
    for (const int code : {ClrMode_gray, ClrMode_bw}) {
        // These are the smallest value, the default and the largest value that the threshold rules
        // above produce.
        for (const int threshold : {3, 51, 101}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " threshold " << threshold);
            cv::Mat fromGrey, fromColour;
            ASSERT_EQ(ConvertColourImage(grey, code, threshold, fromGrey), 0);
            ASSERT_EQ(ConvertColourImage(asColour, code, threshold, fromColour), 0);
            ASSERT_EQ(fromGrey.type(), CV_8UC1);
            ASSERT_EQ(fromColour.type(), CV_8UC1);
            // NORM_INF is the largest difference of any pixel, so 0 demands identical pictures,
            // not merely similar ones.
            EXPECT_EQ(cv::norm(fromGrey, fromColour, cv::NORM_INF), 0.0);
        }
    }
}

// The files start at 72, a value that no case asks for, so a stamp that was skipped can be told
// from one that wrote 96.
TEST(ResolutionStamp, StampsBothValuesUnlessBothAre96) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int dpi_x, dpi_y;
        bool stamped;
    };
    // One value other than 96 is enough for both to be written: 300 x 96 is stamped as 300 and 96.
    // A zero on either side is no usable resolution, so 0 x 300 is refused although it is not 96 x
    // 96.
    const Case cases[] = {
        {"a.jpg", 96, 96, false}, {"b.jpg", 300, 96, true}, {"c.png", 300, 96, true}, {"d.tif", 600, 600, true},
        {"e.jpg", 0, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        Save(TextPage(), file, 72);
        const QByteArray before = ReadAll(file);
        EXPECT_EQ(ChangeDPI(file, c.dpi_x, c.dpi_y), c.stamped);
        QmImagePtr out = Load(file);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->dpiX, c.stamped ? c.dpi_x : 72);
        EXPECT_EQ(out->dpiY, c.stamped ? c.dpi_y : 72);
        if (!c.stamped) {
            EXPECT_EQ(ReadAll(file), before);
        }
        // A JPEG keeps its compressed picture: only the header's density changes.
        if (c.stamped && QString(c.name).endsWith(".jpg")) {
            // In a JFIF file bytes 0 to 17 run from the start marker to the end of the density:
            // the unit is at 13 and the two 16 bit values at 14 to 17. Everything from byte 18 on
            // must match, which rules out a second encoding.
            EXPECT_EQ(ReadAll(file).mid(18), before.mid(18));
        }
    }
    EXPECT_FALSE(ChangeDPI(dir.filePath("missing.jpg"), 300, 300));
    // A refused stamp must not leave a new file behind under the missing name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.jpg")));
}

// The last three arguments of DrawIndexToImage are the number, the switch and the list's row
// count. The result says whether a number was drawn.
TEST(PageNumber, DrawnOnlyOnPagesAbove100PixelsAtTheirLowerMiddle) {
    struct Case {
        cv::Size size;
        bool drawn;
    };
    // Both sides must exceed 100: 100 x 400 and 400 x 100 each fail on one side, while 101 x 101
    // is the smallest page that gets a number.
    const Case cases[] = {{{100, 100}, false}, {{100, 400}, false}, {{400, 100}, false}, {{101, 101}, true}, {{600, 400}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size);
        QmImagePtr image(qmImageFromMat(cv::Mat(c.size, CV_8UC3, cv::Scalar::all(255))));
        EXPECT_EQ(DrawIndexToImage(image.get(), QString(), 7, 1, 0), c.drawn);
        cv::Rect box;
        const int red = RedPixels(image->mat, &box);
        EXPECT_EQ(red > 0, c.drawn);
        // A 600 x 400 page has its text box at (250, 320), and 101 x 101 has it at (0, 21) by
        // integer division. The digit must begin within 60 pixels of the box's left side.
        if (c.drawn) {
            // The text box starts at (width / 2 - 50, height - 80).
            EXPECT_GE(box.x, c.size.width / 2 - 50);
            EXPECT_GE(box.y, c.size.height - 80);
            EXPECT_LT(box.x, c.size.width / 2 - 50 + 60);
        }
    }
    QmImagePtr off(qmImageFromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255))));
    // A switch of 0 leaves the picture alone even though 300 x 300 is large enough.
    EXPECT_FALSE(DrawIndexToImage(off.get(), QString(), 7, 0, 0));
    EXPECT_EQ(RedPixels(off->mat), 0);
    EXPECT_FALSE(DrawIndexToImage(nullptr, QString(), 7, 1, 0));
    EXPECT_FALSE(DrawIndexToImage(nullptr, "/nonexistent/page.jpg", 7, 1, 0));

    // A negative number stands for the number of list rows.
    QmImagePtr a(qmImageFromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255))));
    QmImagePtr b(qmImageFromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255))));
    QmImagePtr other(qmImageFromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255))));
    // The first two pictures must be equal: -1 with 12 rows draws 12, and so does an explicit 12
    // with 3 rows, which shows that the row count matters only for a negative number. The third
    // picture, numbered 3, proves that the comparison can tell numbers apart.
    ASSERT_TRUE(DrawIndexToImage(a.get(), QString(), -1, 1, 12));
    ASSERT_TRUE(DrawIndexToImage(b.get(), QString(), 12, 1, 3));
    ASSERT_TRUE(DrawIndexToImage(other.get(), QString(), 3, 1, 12));
    EXPECT_EQ(cv::norm(a->mat, b->mat, cv::NORM_L1), 0);
    EXPECT_GT(cv::norm(a->mat, other->mat, cv::NORM_L1), 0);

    // Given a file, the numbered page is written there.
    QTemporaryDir dir;
    const QString file = dir.filePath("page.png");
    Save(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255)), file);
    ASSERT_TRUE(DrawIndexToImage(nullptr, file, 5, 1, 0));
    EXPECT_GT(RedPixels(Load(file)->mat), 0);
}

// The result is the number on which the last counted row begins, or the number after all counted
// rows when one more page is to follow.
TEST(PageNumber, SplitPagesCountTwo) {
    const std::vector<bool> book = {true, false, true, false};  // double, single, double, single
    struct Case {
        bool selected;
        int rows;
        bool one_more;
        int expected;
    };
    // With the book above, 4 rows give 2 + 1 + 2 for the three rows before the last, plus 1, which
    // is 6. With one more page the fourth row counts too: 2 + 1 + 2 + 1 + 1 = 7. When numbering is
    // not selected the answer is 1 whatever the rows.
    const Case cases[] = {
        {false, 4, false, 1}, {true, 0, true, 1}, {true, 1, false, 1}, {true, 2, false, 3},
        {true, 3, false, 4},  {true, 4, false, 6}, {true, 4, true, 7},  {true, 1, true, 3},
        {true, 9, true, 7},  // rows beyond the book's pages count only the pages there are
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPageNumber(c.selected, book, c.rows, c.one_more), c.expected)
            << c.rows << (c.one_more ? " + 1" : "");
}

TEST(Thumbnail, LongerSideBecomes200WithThePageNumber) {
    QTemporaryDir dir;
    const QString book = dir.filePath("Book");
    struct Case {
        cv::Size page;
        cv::Size thumb;
        bool numbered;  // only thumbnails above 100 x 100 carry the number
    };
    // 4000 x 3000 shrinks by 20 to 200 x 150, while 100 x 50 is enlarged to 200 x 100. That one
    // gets no number because its height is not above 100, the same limit as for pages.
    const Case cases[] = {{{4000, 3000}, {200, 150}, true}, {{100, 50}, {200, 100}, false}, {{900, 1200}, {150, 200}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page);
        const QString file = book + QString("/Processed/p%1_left.jpg").arg(c.page.width);
        Save(cv::Mat(c.page, CV_8UC3, cv::Scalar::all(250)), file, 300);
        ASSERT_TRUE(MakeThumbnail(book, file, ClrMode_clr, 4, 1, 0));
        QmImagePtr thumb = Load(PageThumbnailFilePath(book, file));
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->mat.size(), c.thumb);
        // The page is an even light grey without red, so any red in the thumbnail comes from the
        // number.
        EXPECT_EQ(RedPixels(thumb->mat) > 0, c.numbered);
    }
}

TEST(Thumbnail, GreyPagesAreCopiedWholeAndMissingPagesSkipped) {
    QTemporaryDir dir;
    const QString book = dir.filePath("Book");
    const QString file = book + "/Processed/grey_left.jpg";
    Save(cv::Mat(600, 400, CV_8UC1, cv::Scalar(200)), file);
    ASSERT_TRUE(MakeThumbnail(book, file, ClrMode_gray, 4, 1, 0));
    // Equal bytes mean that the 400 x 600 grey page was neither scaled nor numbered, although the
    // number switch is on.
    EXPECT_EQ(ReadAll(PageThumbnailFilePath(book, file)), ReadAll(file));
    EXPECT_FALSE(MakeThumbnail(book, book + "/Processed/missing_left.jpg", ClrMode_clr, 1, 1, 0));
    EXPECT_FALSE(QFileInfo::exists(PageThumbnailFilePath(book, book + "/Processed/missing_left.jpg")));
}

// CheckBlankPage gets the path of the whole page, which is never saved here; the halves beside it,
// with _left and _right added to its name, decide the outcome.
TEST(BlankPage, DoublePagesGoOnlyWhenBothHalvesAreBlank) {
    QTemporaryDir dir;
    const QString book = dir.filePath("Book");
    const QString page = book + "/Source/20261214_080000_001.jpg";
    // The paper is slightly tinted and not pure white, so blankness cannot depend on a value of
    // 255.
    const cv::Mat blank(600, 400, CV_8UC3, cv::Scalar(235, 238, 240));
    const cv::Mat text = TextPage({400, 600});
    // The lambda writes the picture before it returns the path, so the file exists by the time
    // IsBlankPage reads it.
    EXPECT_TRUE(IsBlankPage([&] { Save(blank, book + "/b.jpg"); return book + "/b.jpg"; }()));
    EXPECT_FALSE(IsBlankPage([&] { Save(text, book + "/t.jpg"); return book + "/t.jpg"; }()));
    EXPECT_FALSE(IsBlankPage(book + "/missing.jpg"));

    struct Case {
        int check;
        int scan_type;
        bool left_blank, right_blank;
        bool removed;
    };
    // Scan type 0 needs both halves blank. With type 1 a blank left half is enough, and with type
    // 2 a blank right half does not remove a page whose left half has text. A check of 0 keeps
    // even a fully blank page.
    const Case cases[] = {
        {1, 0, true, true, true},   {1, 0, true, false, false}, {1, 0, false, true, false},
        {1, 1, true, false, true},  {1, 2, false, true, false}, {0, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.check << " " << c.scan_type << " " << c.left_blank << c.right_blank);
        Save(c.left_blank ? blank : text, book + "/Source/20261214_080000_001_left.jpg");
        Save(c.right_blank ? blank : text, book + "/Source/20261214_080000_001_right.jpg");
        // The callback does the removing, so it has to run exactly once for a removed page and not
        // at all for one that is kept.
        int removals = 0;
        EXPECT_EQ(CheckBlankPage(c.check, book, page, c.scan_type, [&] { ++removals; }), c.removed);
        EXPECT_EQ(removals, c.removed ? 1 : 0);
    }
}

TEST(Seal, PlacementFollowsTheLiveBox) {
    struct Case {
        const char* name;
        SealPlacementInput in;
        cv::Size page;
        cv::Rect expected;
    };
    SealPlacementInput landscape;
    // The box is given as left, top, right and bottom, so this one is 100 x 100 in preview pixels.
    landscape.sealBox = {100, 50, 200, 150};
    landscape.previewWidth = 1000;
    landscape.previewHeight = 750;
    SealPlacementInput upright = landscape;
    upright.sealBox = {600, 50, 700, 150};
    SealPlacementInput pushed = landscape;  // upright, moved past the left edge
    SealPlacementInput tracker = landscape;
    tracker.trackerShown = true;
    // The tracker is 500 x 300, so a 2000 x 1500 page scales by 4 and 5. The seal box lies 100
    // right of and 100 below the tracker's corner, giving (400, 500), and its width of 60 gives
    // 240 x 300.
    tracker.trackerRect = {100, 100, 600, 400};
    tracker.sealBox = {200, 200, 260, 260};
    SealPlacementInput no_reference = landscape;
    // The preview size is the divisor of the scale, so a width of 0 leaves no placement and the
    // call must return false.
    no_reference.previewWidth = 0;
    // Landscape scales by 2 on both axes. Upright scales by 1.5 and 2.667: 600 - 455 = 145 gives
    // 217.5, kept as 217, 50 gives 133, and the 100 x 100 box becomes 150 x 267. Past the edge,
    // 100 - 455 is negative, so the left side stops at 0 while the width stays 150.
    const Case cases[] = {
        {"landscape", landscape, {2000, 1500}, {200, 100, 200, 200}},
        {"upright moves 455 left", upright, {1500, 2000}, {217, 133, 150, 267}},
        {"upright past the edge", pushed, {1500, 2000}, {0, 133, 150, 267}},
        // Tracker: box relative to the tracker, sized by the box width times each scale.
        {"tracker", tracker, {2000, 1500}, {400, 500, 240, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Rect where;
        ASSERT_TRUE(SealPlacement(c.in, c.page.width, c.page.height, &where));
        EXPECT_EQ(where, c.expected);
    }
    cv::Rect where;
    EXPECT_FALSE(SealPlacement(no_reference, 2000, 1500, &where));
}

TEST(Seal, BlendWeighting) {
    cv::Mat page(4, 4, CV_8UC3, cv::Scalar(200, 200, 200));
    // Alpha seal: transparent leaves the page, opaque replaces it, half mixes.
    cv::Mat alpha_seal(1, 3, CV_8UC4);
    // Pixels are blue, green, red, alpha. The first one is red with alpha 0, so the page stays as
    // it is only if alpha is really used.
    alpha_seal.at<cv::Vec4b>(0, 0) = {0, 0, 255, 0};
    alpha_seal.at<cv::Vec4b>(0, 1) = {0, 0, 255, 255};
    alpha_seal.at<cv::Vec4b>(0, 2) = {0, 0, 0, 128};
    BlendSeal(page, alpha_seal, {0, 0});
    EXPECT_EQ(page.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(page.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 255));
    // Half black over 200 is 200 * 127 / 255 = 99.6, rounded to 100.
    EXPECT_EQ(page.at<cv::Vec3b>(0, 2), cv::Vec3b(100, 100, 100));
    // Ink seal without alpha: white paper of the seal is invisible, red tints.
    cv::Mat ink(1, 2, CV_8UC3);
    // Without alpha the seal multiplies the page: white gives 200 * 255 / 255 = 200, and red keeps
    // the page's red of 200 but takes blue and green to 0.
    ink.at<cv::Vec3b>(0, 0) = {255, 255, 255};
    ink.at<cv::Vec3b>(0, 1) = {0, 0, 255};
    BlendSeal(page, ink, {0, 1});
    EXPECT_EQ(page.at<cv::Vec3b>(1, 0), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(page.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 200));
    // Clipped at the page border, partly and wholly outside.
    BlendSeal(page, cv::Mat(3, 3, CV_8UC3, cv::Scalar(0, 0, 0)), {2, 2});
    // Only the seal's upper left 2 x 2 pixels land on the 4 x 4 page. The call after this one lies
    // wholly outside and passes by not failing.
    EXPECT_EQ(page.at<cv::Vec3b>(3, 3), cv::Vec3b(0, 0, 0));
    BlendSeal(page, cv::Mat(3, 3, CV_8UC3, cv::Scalar(0, 0, 0)), {-10, 10});
    cv::Mat grey(2, 2, CV_8UC1, cv::Scalar(200));
    BlendSeal(grey, alpha_seal, {0, 0});
    // The opaque red pixel weighs in at 0.299 * 255 = 76. The seal is three wide and this page
    // two, so its last column is clipped.
    EXPECT_EQ(grey.at<uchar>(0, 1), 76);  // the red seal in grey
}

// Starts from a state in which the seal is applied; every case but the last changes one condition,
// so a refusal can have only that cause.
TEST(Seal, ComposesOnlyWhenSwitchedOnWhileScanning) {
    QTemporaryDir dir;
    const QString file = dir.filePath("capture.jpg");
    SealCompositionState on;
    on.sealEnabled = true;
    on.viewMode = 1;
    on.sealShown = true;
    // The preview has the page's size of 800 x 600, so the scale is 1 and this opaque red seal is
    // stretched from 40 x 40 to the box from 100 to 200.
    on.seal = cv::Mat(40, 40, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    on.placement.sealBox = {100, 100, 200, 200};
    on.placement.previewWidth = 800;
    on.placement.previewHeight = 600;
    struct Case {
        const char* name;
        void (*change)(SealCompositionState&);
        bool written;
    };
    const Case cases[] = {
        {"merge", [](SealCompositionState& s) { s.imageMergeFlag = true; }, false},
        {"switched off", [](SealCompositionState& s) { s.sealEnabled = false; }, false},
        {"browsing", [](SealCompositionState& s) { s.viewMode = 0; }, false},
        {"no seal", [](SealCompositionState& s) { s.seal = cv::Mat(); }, false},
        {"hidden", [](SealCompositionState& s) { s.sealShown = false; }, false},
        {"on", [](SealCompositionState&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so no case starts from a page that already carries a seal.
        Save(cv::Mat(600, 800, CV_8UC3, cv::Scalar::all(240)), file, 300);
        const QByteArray before = ReadAll(file);
        SealCompositionState state = on;
        c.change(state);
        EXPECT_EQ(ImageSealComposition(file, state), c.written);
        if (!c.written) {
            EXPECT_EQ(ReadAll(file), before);
            continue;
        }
        QmImagePtr page = Load(file);
        EXPECT_EQ(page->dpiX, 300);
        cv::Rect box;
        // The full square has 10000 pixels; asking for more than 8100 and allowing 2 pixels at the
        // sides leaves room for JPEG blurring at its edges.
        EXPECT_GT(RedPixels(page->mat, &box), 90 * 90);
        EXPECT_NEAR(box.x, 100, 2);
        EXPECT_NEAR(box.br().x, 200, 2);
    }
    EXPECT_FALSE(ImageSealComposition(dir.filePath("missing.jpg"), on));
}

TEST(InterpolatedStill, FitsTheStillCentredIntoTheNominalSize) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Source/still.jpg");
    // A size of {0, 0} asks for the default nominal size. The Source folder does not exist yet, so
    // success also means that the step made it.
    ASSERT_TRUE(ChaZhiHandle(cv::Mat(500, 1000, CV_8UC3, cv::Scalar::all(255)), 300, 300, file, {0, 0}, 90));
    QmImagePtr out = Load(file);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->mat.size(), cv::Size(kDefaultNominalWidth, kDefaultNominalHeight));
    EXPECT_EQ(out->dpiX, 300);
    // 1000 x 500 scaled by 4.416 is 4416 x 2208, centred: black bands of 552 rows.
    EXPECT_LT(cv::mean(out->mat(cv::Rect(0, 0, 4416, 540)))[0], 5);
    // The picture covers rows 552 to 2759. The bands checked stop 12 rows short of it, and this
    // one covers rows 570 to 2739, so blurred edges are left out.
    EXPECT_GT(cv::mean(out->mat(cv::Rect(0, 570, 4416, 2170)))[0], 250);
    EXPECT_LT(cv::mean(out->mat(cv::Rect(0, 3312 - 540, 4416, 540)))[0], 5);
    EXPECT_FALSE(ChaZhiHandle(cv::Mat(), 300, 300, dir.filePath("none.jpg"), {100, 100}, 90));
}

// Each change must start from the copies in Source. Converting the processed pages instead would
// make black and white permanent, as their colour is lost.
TEST(PageColourChange, StartsFromTheUncolouredSourceCopies) {
    QTemporaryDir dir;
    const QString book = dir.filePath("Book");
    const QString page = book + "/Source/p.jpg";
    Save(TextPage(), page, 300);
    Save(TextPage(), book + "/Source/p_left.jpg", 300);
    Save(TextPage(), book + "/Source/p_right.jpg", 300);
    Save(TextPage(), book + "/Processed/p_left.jpg", 300);
    Save(TextPage(), book + "/Processed/p_right.jpg", 300);
    const QByteArray source_left = ReadAll(book + "/Source/p_left.jpg");

    PageColourChange change;
    change.bookFolder = book;
    change.pagePath = page;
    change.currentCode = ClrMode_clr;
    change.newCode = ClrMode_bw;
    // By the threshold rules above, a setting of 0 is out of range and stands for 51.
    change.thresholdSetting = 0;
    change.dpiX = 200;
    change.dpiY = 200;
    change.addPageIndex = 1;
    change.listRowCount = 3;
    ASSERT_EQ(ChangePageColourMode(change), ColourChangeResult::Changed);
    for (const char* name : {"/Processed/p_left.jpg", "/Processed/p_right.jpg"}) {
        QmImagePtr processed = Load(book + name);
        ASSERT_TRUE(processed);
        EXPECT_EQ(processed->mat.channels(), 1);
        EXPECT_EQ(processed->dpiX, 200);
        EXPECT_TRUE(QFileInfo::exists(book + "/Processed/PXThumbnail/" + QFileInfo(name).fileName()));
    }
    // The test never saved a whole page under Processed, so the colour change itself has to make
    // it from the one in Source.
    EXPECT_EQ(Load(book + "/Processed/p.jpg")->mat.channels(), 1);
    EXPECT_EQ(ReadAll(book + "/Source/p_left.jpg"), source_left);

    // Back to colour: the pages come from the untouched copies again; without a
    // resolution to stamp they are the copies to the byte, not encoded once more.
    change.currentCode = ClrMode_bw;
    change.newCode = ClrMode_clr;
    ASSERT_EQ(ChangePageColourMode(change), ColourChangeResult::Changed);
    EXPECT_EQ(Load(book + "/Processed/p_left.jpg")->mat.channels(), 3);
    EXPECT_EQ(Load(book + "/Processed/p_left.jpg")->dpiX, 200);
    // The pages are in colour by now; the code is set to grey only so that it differs from the new
    // one and the change runs. With 96 x 96 there is nothing to stamp, hence the byte comparison.
    change.currentCode = ClrMode_gray;
    change.dpiX = change.dpiY = 96;
    ASSERT_EQ(ChangePageColourMode(change), ColourChangeResult::Changed);
    EXPECT_EQ(ReadAll(book + "/Processed/p_left.jpg"), source_left);
    change.dpiX = change.dpiY = 200;
    // The lambda returns a copy whose current code equals the new one, and the assignment stores
    // it back, so both codes must be set again before the next change.
    EXPECT_EQ(ChangePageColourMode(change = [&] { PageColourChange same = change; same.currentCode = same.newCode; return same; }()),
              ColourChangeResult::Unchanged);

    // A processed page whose source copy is gone is kept, not deleted.
    QFile::remove(book + "/Source/p_right.jpg");
    change.currentCode = ClrMode_clr;
    change.newCode = ClrMode_gray;
    // A missing source copy is no failure: the result is still Changed and the left half is
    // converted. A copy that exists but cannot be decoded does fail the change, as a later test
    // shows.
    ASSERT_EQ(ChangePageColourMode(change), ColourChangeResult::Changed);
    EXPECT_TRUE(QFileInfo::exists(book + "/Processed/p_right.jpg"));
    EXPECT_EQ(Load(book + "/Processed/p_left.jpg")->mat.channels(), 1);
}

// The colour change makes the halves' thumbnails from the pictures it has just encoded;
// they are the thumbnails the written files give (size by the page's own sides,
// resolution, page number and content within the JPEG's loss), for black and white,
// a colour mode and grey.
TEST(PageColourChange, ThumbnailsFromThePictureInHandMatchThoseFromTheWrittenFiles) {
    QTemporaryDir dir;
    const QString book = dir.filePath("Book");
    const QString page = book + "/Source/p.jpg";
    // Bold shapes that a thumbnail still resolves, different on the two halves; the right
    // half has odd sides.
    const auto halfPage = [](cv::Size size, int firstBar) {
        cv::Mat half(size, CV_8UC3, cv::Scalar(235, 240, 245));
        for (int y = firstBar; y + 80 < size.height; y += 320)
            cv::rectangle(half, cv::Rect(120, y, size.width - 240, 80), cv::Scalar::all(25), -1);
        cv::circle(half, {size.width / 2, size.height / 2}, 300, cv::Scalar(40, 40, 210), -1);
        return half;
    };
    const cv::Mat left = halfPage({1800, 2600}, 160), right = halfPage({1801, 2599}, 320);
    Save(left, book + "/Source/p_left.jpg", 300);
    Save(right, book + "/Source/p_right.jpg", 300);
    Save(left, book + "/Processed/p_left.jpg", 300);
    Save(right, book + "/Processed/p_right.jpg", 300);
    cv::Mat whole;
    // Joining side by side needs equal heights, so the left half gives up its last row to match
    // the 2599 rows of the right.
    cv::hconcat(left(cv::Rect(0, 0, 1800, 2599)), right, whole);
    Save(whole, page, 300);
    int current = ClrMode_clr;
    for (const int code : {ClrMode_bw, ClrMode_bzyz, ClrMode_gray}) {
        SCOPED_TRACE(code);
        PageColourChange change;
        change.bookFolder = book;
        change.pagePath = page;
        // Takes the previous code and stores the new one in a single step, so the rounds run from
        // colour to black and white and on through the other modes.
        change.currentCode = std::exchange(current, code);
        change.newCode = code;
        change.dpiX = change.dpiY = 240;
        change.addPageIndex = 1;
        change.listRowCount = 3;
        QString error;
        ASSERT_EQ(ChangePageColourMode(change, &error), ColourChangeResult::Changed) << error.toStdString();
        for (const char* half : {"/Processed/p_left.jpg", "/Processed/p_right.jpg"}) {
            SCOPED_TRACE(half);
            const QString file = book + half;
            const QString thumbnail = PageThumbnailFilePath(book, file);
            // Read before MakeThumbnail, which writes to the same path and would replace the
            // thumbnail under test.
            const QByteArray fromPicture = ReadAll(thumbnail);
            // The number -1 stands for the row count, so this thumbnail carries a 3 and is
            // compared with the one from the colour change.
            ASSERT_TRUE(MakeThumbnail(book, file, code, -1, change.addPageIndex, change.listRowCount));
            if (code == ClrMode_gray) {
                EXPECT_EQ(fromPicture, ReadAll(thumbnail));  // a grey page is its own thumbnail
                continue;
            }
            const QString kept = dir.filePath("from-picture.jpg");
            QFile copy(kept);
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
            copy.write(fromPicture);
            copy.close();
            QmImagePtr made = Load(kept);
            QmImagePtr fromFile = Load(thumbnail);
            ASSERT_TRUE(made && fromFile);
            ASSERT_EQ(made->mat.size(), fromFile->mat.size());
            // 1800 * 200 / 2600 is 138.46 and 1801 * 200 / 2599 is 138.59; both are cut to 138,
            // where rounding would give 139 for the right half.
            EXPECT_EQ(made->mat.size(), cv::Size(138, 200));  // 1800 x 2600 and 1801 x 2599 alike
            EXPECT_EQ(made->mat.channels(), fromFile->mat.channels());
            EXPECT_EQ(made->dpiX, 240);
            EXPECT_EQ(fromFile->dpiX, 240);
            cv::Mat difference;
            cv::absdiff(made->mat, fromFile->mat, difference);
            // Two JPEG generations and two ways of shrinking apart: a bar's edge may differ.
            EXPECT_LE(cv::mean(difference)[0], 2.5);
            EXPECT_LE(cv::norm(difference, cv::NORM_INF), 48.0);
        }
    }
}

// A page with left and right source copies and processed files, for the failure cases.
struct ColourChangePage {
    // Declared first because the initialisers of book and page use it; members are built in order
    // of declaration.
    QTemporaryDir dir;
    QString book = dir.filePath("Book");
    QString page = book + "/Source/p.jpg";
    ColourChangePage() {
        for (const char* name : {"/Source/p.jpg", "/Source/p_left.jpg", "/Source/p_right.jpg", "/Processed/p_left.jpg",
                                 "/Processed/p_right.jpg", "/Processed/p.jpg"})
            Save(TextPage(), book + name, 300);
    }
    PageColourChange Change(int code) const {
        PageColourChange change;
        change.bookFolder = book;
        change.pagePath = page;
        change.currentCode = ClrMode_clr;
        change.newCode = code;
        change.dpiX = change.dpiY = 300;
        return change;
    }
    // The order is fixed, so two lists can be compared as a whole. A missing page shows up as an
    // empty entry.
    QList<QByteArray> Processed() const {
        QList<QByteArray> files;
        for (const char* name : {"/Processed/p_left.jpg", "/Processed/p_right.jpg", "/Processed/p.jpg"})
            files << ReadAll(book + name);
        return files;
    }
    // Finds files in Processed with .colour. in their names, which must be gone after a change.
    // Hidden files are listed only when asked for.
    QStringList Leftovers() const {
        return QDir(book + "/Processed").entryList({"*.colour.*"}, QDir::Files | QDir::Hidden);
    }
};

// A disk that refuses to rename anything onto one file (as when it fills up there).
class FailingRenameOnto : public FileSystemOps {
public:
    explicit FailingRenameOnto(std::string ending) : ending_(std::move(ending)) {}
    int Rename(const char* from, const char* to) override {
        // Only the target's ending counts, so renames onto the halves, and those that put them
        // back, still go through. Nothing is moved on a refusal, and errno is set as a real full
        // disk would set it.
        if (std::string_view(to).ends_with(ending_)) {
            errno = ENOSPC;
            return -1;
        }
        return FileSystemOps::Rename(from, to);
    }

private:
    std::string ending_;
};

TEST(PageColourChange, AFailedStepIsReportedAndLeavesTheProcessedPagesAsTheyWere) {
    {
        // The right source copy is damaged: its conversion fails, so no page changes.
        ColourChangePage p;
        QFile damaged(p.book + "/Source/p_right.jpg");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The content begins like a JPEG but holds no picture, so the copy exists and fails only
        // when it is decoded.
        damaged.write(QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
        damaged.close();
        const QList<QByteArray> before = p.Processed();
        QString reason;
        EXPECT_EQ(ChangePageColourMode(p.Change(ClrMode_bw), &reason), ColourChangeResult::Failed);
        // The reason has to name the half that failed, so a user can tell which file is damaged.
        EXPECT_TRUE(reason.contains("p_right")) << reason.toStdString();
        EXPECT_EQ(p.Processed(), before);
        EXPECT_TRUE(p.Leftovers().isEmpty()) << p.Leftovers().join(",").toStdString();
    }
    {
        // The whole page cannot be put in place after both halves were: the halves go
        // back to what they were.
        ColourChangePage p;
        const QList<QByteArray> before = p.Processed();
        FailingRenameOnto whole("/Processed/p.jpg");
        {
            // The failing operations apply only inside this block; the pages are read back after
            // the normal ones have returned.
            ScopedFileSystemOps scoped(whole);
            EXPECT_EQ(ChangePageColourMode(p.Change(ClrMode_gray)), ColourChangeResult::Failed);
        }
        EXPECT_EQ(p.Processed(), before);
        // Three files are the two halves and the whole page, so any backup or work file, hidden or
        // not, would raise the count.
        EXPECT_EQ(QDir(p.book + "/Processed").entryList(QDir::Files | QDir::Hidden).size(), 3) << "nothing left over";
    }
    {
        // The thumbnail folder cannot be made: the pages change, the result says so.
        ColourChangePage p;
        QDir().mkpath(p.book + "/Processed");
        // An ordinary file under the folder's name keeps the folder from being created.
        QFile blocker(p.book + "/Processed/PXThumbnail");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The result is distinct from Failed because the pages are already converted, so a caller
        // must not treat them as unchanged.
        EXPECT_EQ(ChangePageColourMode(p.Change(ClrMode_gray)), ColourChangeResult::ThumbnailFailed);
        EXPECT_EQ(Load(p.book + "/Processed/p_left.jpg")->mat.channels(), 1);
        EXPECT_EQ(Load(p.book + "/Processed/p.jpg")->mat.channels(), 1);
        EXPECT_TRUE(p.Leftovers().isEmpty());
    }
}

// What the fault seam throws inside the finishing steps.
void ThrowOutOfMemory(const char*) { throw std::bad_alloc(); }
// CV_Error throws a cv::Exception, the kind that OpenCV calls raise, next to the standard
// library's bad_alloc.
void ThrowOpenCv(const char*) { CV_Error(cv::Error::StsNoMem, "forced failure"); }

TEST(FinishingBoundary, AnExceptionInsideAStepBecomesItsFailureValue) {
    ColourChangePage p;
    const QString left = p.book + "/Processed/p_left.jpg";
    const QList<QByteArray> before = p.Processed();
    SealCompositionState seal;
    // All switches are on, since a seal that is switched off would return false even without the
    // fault.
    seal.sealEnabled = seal.sealShown = true;
    seal.viewMode = 1;
    seal.seal = cv::Mat(20, 20, CV_8UC3, cv::Scalar(0, 0, 255));
    for (const auto hook : {&ThrowOutOfMemory, &ThrowOpenCv}) {
        engine::SetEntryFaultHook(hook);
        ColourModeConverter converter;
        bool worker = true;
        // On a worker thread, as the pipeline runs them: an escaped exception would end
        // the test program.
        std::thread([&] {
            // Each term expects the failure value of its own step; for IsBlankPage that is false,
            // so a page that could not be judged is kept. The chain stops at the first step that
            // answers otherwise. Joining the thread makes its result readable here.
            worker = converter.Apply(left, ClrMode_gray) == -1 && !ChangeDPI(left, 200, 200) &&
                     !DrawIndexToImage(nullptr, left, 3, 1, 3) && !MakeThumbnail(p.book, left, ClrMode_clr, 3, 1, 3) &&
                     !IsBlankPage(left) && !ImageSealComposition(left, seal) &&
                     !ChaZhiHandle(TextPage(), 300, 300, p.dir.filePath("still.jpg"), {800, 600}, 90) &&
                     ChangePageColourMode(p.Change(ClrMode_bw)) == ColourChangeResult::Failed;
        }).join();
        // The hook stays set until it is cleared, so it goes before the checks and before the
        // final call, which has to succeed.
        engine::SetEntryFaultHook(nullptr);
        EXPECT_TRUE(worker);
        EXPECT_EQ(p.Processed(), before);
        // A step that failed must not leave a new still or thumbnail behind.
        EXPECT_FALSE(QFileInfo::exists(p.dir.filePath("still.jpg")));
        EXPECT_FALSE(QFileInfo::exists(p.book + "/Processed/PXThumbnail/p_left.jpg"));
    }
    // Without the fault the same calls work.
    EXPECT_EQ(ChangePageColourMode(p.Change(ClrMode_bw)), ColourChangeResult::Changed);
}

}  // namespace
}  // namespace qm
