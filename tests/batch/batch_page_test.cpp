// One page through each batch job: which files change, what they hold afterwards, and
// pages that cannot be changed.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include "batch_book.h"
#include "imaging/codec/image_codec.h"
#include "jobs/batch/batch_page.h"
#include "jobs/runner/job_request.h"

namespace qm {
namespace {

using test::Bytes;
using test::ReadPicture;

// Mean absolute difference per channel value; JPEG round trips stay well below 4.
double Difference(const cv::Mat& a, const cv::Mat& b) {
    // cv::norm throws on pictures of different shape or type, so a mismatch returns a huge value
    // that fails the upper-bound checks instead.
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    // total() counts pixels, so it is multiplied by the channels: a 60 x 40 colour picture has
    // 7200 values to average over.
    return cv::norm(a, b, cv::NORM_L1) / double(a.total() * a.channels());
}

int FileDpiX(const QString& path) {
    codec::CodecError error;
    auto decoded = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error);
    // -1 marks a file that could not be decoded, which no expected resolution equals.
    return decoded ? decoded->dpiX : -1;
}

TEST(BatchPage, RotateLeftTurnsBothHalvesAndTheirResolution) {
    test::BatchBook book;
    const BatchPage page = book.AddPage("p1", {3000, 2000});
    // The right half is rewritten with unequal resolutions, because the default 300 x 300 would
    // look the same whether or not the job swapped them.
    test::WritePicture(book.Processed(page, PageSide::Right), test::MarkedPicture({3000, 2000}), 300, 150);
    const QByteArray whole = Bytes(book.Processed(page, PageSide::Whole));
    BatchSetup setup = book.Setup(JobModeBatchRotate);
    setup.rotateOperation = RotateLeft90;
    EXPECT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed);
    for (const PageSide side : {PageSide::Left, PageSide::Right}) {
        const cv::Mat half = ReadPicture(book.Processed(page, side));
        EXPECT_EQ(half.size(), cv::Size(2000, 3000));
        EXPECT_TRUE(QFileInfo::exists(book.Thumbnail(page, side)));
    }
    // 300 x 150 dpi becomes 150 x 300: the printed size turns with the picture.
    EXPECT_EQ(FileDpiX(book.Processed(page, PageSide::Right)), 150);
    // The turned half of 2000 x 3000 is reduced to a height of 200, and 2000 * 200 / 3000 = 133.3
    // gives the width of 133.
    EXPECT_EQ(ReadPicture(book.Thumbnail(page, PageSide::Left)).size(), cv::Size(133, 200));
    EXPECT_EQ(Bytes(book.Processed(page, PageSide::Whole)), whole) << "the whole page is not a half";
}

TEST(BatchPage, JpegHalvesTurnWithoutLossAndOddSizesStillTurn) {
    // 64 x 48 is whole JPEG blocks: four quarter turns give back the very same pixels.
    // 61 x 45 is not: it is decoded and turned, and keeps every row and column.
    for (const cv::Size size : {cv::Size(64, 48), cv::Size(61, 45)}) {
        test::BatchBook book;
        const BatchPage page = book.AddPage("p", size);
        const cv::Mat before = ReadPicture(book.Processed(page, PageSide::Left));
        BatchSetup setup = book.Setup(JobModeBatchRotate);
        // The two flips together equal a half turn. Left 90, then 180, then that half turn leaves
        // the picture at left 90, and the final right 90 cancels it. Changing one entry means
        // rebalancing the list, or the comparison with the first picture fails.
        const int turns[] = {RotateLeft90, Rotate180, FlipMirror, FlipUpsideDown, RotateRight90};  // back upright
        for (const int turn : turns) {
            // Each turn reads the file that the previous turn wrote, so losses would add up over
            // the five steps.
            setup.rotateOperation = turn;
            ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed) << turn;
        }
        const cv::Mat after = ReadPicture(book.Processed(page, PageSide::Left));
        ASSERT_EQ(after.size(), size);
        // 64 is a multiple of 16 and must come back exactly, with no tolerance; 61 is not, so it
        // gets the looser bound.
        if (size.width % 16 == 0) EXPECT_EQ(Difference(after, before), 0.0);
        else EXPECT_LT(Difference(after, before), 6);  // five generations of re-encoding
    }
}

TEST(BatchPage, APageThatWasNotSplitChangesOnlyItsLeftHalf) {
    for (const int mode : {JobModeBatchRotate, JobModeBatchCrop, JobModeBatchAdjust, JobModeBatchColour}) {
        test::BatchBook book;
        const BatchPage page = book.AddPage("single", {60, 40}, false);
        const QByteArray left = Bytes(book.Processed(page, PageSide::Left));
        // One setup carries values for all four jobs and the mode selects the job. Each value has
        // to make a visible change: colour code 2, for instance, differs from the page's code 1,
        // as asking for the page's own code would give Unchanged.
        BatchSetup setup = book.Setup(mode);
        setup.rotateOperation = Rotate180;
        setup.cropKind = CropSetWhite;
        // The margins are in the order left, right, top, bottom.
        setup.margins = {10, 0, 0, 0};
        setup.tone = {3, 0, 0};
        setup.colourCode = 2;
        EXPECT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed) << mode;
        EXPECT_NE(Bytes(book.Processed(page, PageSide::Left)), left) << mode;
        EXPECT_FALSE(QFileInfo::exists(book.Processed(page, PageSide::Right))) << mode;
        EXPECT_FALSE(QFileInfo::exists(book.Thumbnail(page, PageSide::Right))) << mode;
    }
}

TEST(BatchPage, CropSetWhiteBandAndMarginsLargerThanTheHalf) {
    test::BatchBook book;
    const BatchPage page = book.AddPage("p", {400, 300});
    const cv::Mat before = ReadPicture(book.Processed(page, PageSide::Left));
    BatchSetup setup = book.Setup(JobModeBatchCrop);
    setup.cropKind = CropSetWhite;
    setup.margins = {100, 0, 0, 0};
    ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed);
    const cv::Mat after = ReadPicture(book.Processed(page, PageSide::Left));
    ASSERT_EQ(after.size(), cv::Size(400, 300));
    // The band ends at column 100, and the checks stop at 96 and resume at 104. JPEG smears a
    // sharp edge into neighbouring pixels, so the four columns on each side are left out, and the
    // white is tested as a mean above 252 rather than as exactly 255.
    EXPECT_GT(cv::mean(after(cv::Rect(0, 0, 96, 300)))[0], 252);
    EXPECT_LT(Difference(after(cv::Rect(104, 0, 296, 300)), before(cv::Rect(104, 0, 296, 300))), 4);

    // Margins of 500 leave nothing of a 400-pixel half: the page stays byte for byte.
    const QByteArray left = Bytes(book.Processed(page, PageSide::Left));
    setup.cropKind = CropRemove;
    // Top 200 plus bottom 200 makes 400 against the half's 300 rows, so nothing would remain and
    // the job must report Unchanged.
    setup.margins = {0, 0, 200, 200};
    EXPECT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Unchanged);
    EXPECT_EQ(Bytes(book.Processed(page, PageSide::Left)), left);
    setup.margins = {0, 0, 20, 30};
    ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed);
    // 300 rows less 20 and 30 leave 250, and the width stays 400. The right half is read here to
    // show that the crop reaches both halves.
    EXPECT_EQ(ReadPicture(book.Processed(page, PageSide::Right)).size(), cv::Size(400, 250));
}

TEST(BatchPage, ColourStartsFromTheKeptCopiesSoRepeatedChangesDoNotDegrade) {
    test::BatchBook book;
    BatchPage page = book.AddPage("p", {120, 80});
    BatchSetup setup = book.Setup(JobModeBatchColour);
    setup.dpiX = setup.dpiY = 200;
    // Colour -> black and white -> grey -> colour, as a page's record would follow.
    for (const int code : {3, 2, 1}) {
        setup.colourCode = code;
        ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed) << code;
        // The page's recorded code has to follow each change. If it stayed at 1, the last step,
        // back to code 1, would count as the page's own code and return Unchanged.
        page.colourCode = code;
    }
    // The whole page is checked too: a colour change rewrites it, while a rotation leaves it
    // alone.
    for (const PageSide side : {PageSide::Left, PageSide::Right, PageSide::Whole}) {
        // The processed files were darker than the copies; they now match the copies.
        EXPECT_LT(Difference(ReadPicture(book.Processed(page, side)), ReadPicture(book.Kept(page, side))), 4);
        // The copies were written at 300 dpi, so 200 can only come from the setup.
        EXPECT_EQ(FileDpiX(book.Processed(page, side)), 200);
    }
    setup.colourCode = 2;
    ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed);
    const cv::Mat grey = ReadPicture(book.Processed(page, PageSide::Whole));
    EXPECT_EQ(grey.channels(), 1);
    cv::Mat expected;
    cv::cvtColor(ReadPicture(book.Kept(page, PageSide::Whole)), expected, cv::COLOR_BGR2GRAY);
    EXPECT_LT(Difference(grey, expected), 4);
}

TEST(BatchPage, AColourChangeAfterRotateOrCropKeepsTheNewShape) {
    struct Case {
        int mode;
        cv::Size shape;
    };
    // Rotating 64 x 40 gives 40 x 64, and cropping 4 from the left and 6 from the right gives 54 x
    // 40. Colour changes start from the kept copies, so this guards against a result that falls
    // back to the shape from before the edit.
    for (const Case& c : {Case{JobModeBatchRotate, {40, 64}}, Case{JobModeBatchCrop, {54, 40}}}) {
        test::BatchBook book;
        BatchPage page = book.AddPage("p", {64, 40});
        BatchSetup edit = book.Setup(c.mode);
        edit.rotateOperation = RotateRight90;
        edit.cropKind = CropRemove;
        edit.margins = {4, 6, 0, 0};
        ASSERT_EQ(ProcessBatchPage(page, edit).result, BatchPageResult::Changed) << c.mode;
        BatchSetup colour = book.Setup(JobModeBatchColour);
        colour.colourCode = 2;
        ASSERT_EQ(ProcessBatchPage(page, colour).result, BatchPageResult::Changed) << c.mode;
        for (const PageSide side : {PageSide::Left, PageSide::Right}) {
            EXPECT_EQ(ReadPicture(book.Processed(page, side)).size(), c.shape) << c.mode;
            EXPECT_EQ(ReadPicture(book.Kept(page, side)).channels(), 3) << "kept copies stay in colour";
        }
    }
}

TEST(BatchPage, ColourToThePagesOwnCodeTouchesNothing) {
    test::BatchBook book;
    // The last argument sets only the recorded code; the pictures AddPage writes are still in
    // colour.
    const BatchPage page = book.AddPage("p", {60, 40}, true, 3);
    BatchSetup setup = book.Setup(JobModeBatchColour);
    setup.colourCode = 3;
    const QByteArray left = Bytes(book.Processed(page, PageSide::Left));
    EXPECT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Unchanged);
    EXPECT_EQ(Bytes(book.Processed(page, PageSide::Left)), left);
    // AddPage makes no thumbnails, so one existing here would mean the job had processed the page.
    EXPECT_FALSE(QFileInfo::exists(book.Thumbnail(page, PageSide::Left)));
}

TEST(BatchPage, ToneAdjustmentChangesColourAndKeepsAGreyPageGrey) {
    test::BatchBook book;
    const BatchPage page = book.AddPage("p", {80, 60});
    // The left half stays in colour and the right becomes single-channel, so one run covers both
    // kinds of picture.
    test::WritePicture(book.Processed(page, PageSide::Right), test::MarkedPicture({80, 60}, 1));
    const cv::Mat before = ReadPicture(book.Processed(page, PageSide::Left));
    BatchSetup setup = book.Setup(JobModeBatchAdjust);
    setup.tone = {-3, 3, 0};
    ASSERT_EQ(ProcessBatchPage(page, setup).result, BatchPageResult::Changed);
    // A difference above 4 is more than a JPEG round trip causes, so it has to come from the tone
    // change.
    EXPECT_GT(Difference(ReadPicture(book.Processed(page, PageSide::Left)), before), 4);
    EXPECT_EQ(ReadPicture(book.Processed(page, PageSide::Right)).channels(), 1);
}

TEST(BatchPage, AFileThatCannotBeReadLeavesThePageUntouched) {
    // Each job reads other files: rotate and tone the processed halves, colour the kept copies.
    for (const int mode : {JobModeBatchRotate, JobModeBatchAdjust, JobModeBatchColour}) {
        SCOPED_TRACE(mode);
        test::BatchBook book;
        const BatchPage page = book.AddPage("p", {60, 40});
        {
            // The inner scope makes QFile flush and close before the job opens the same path. Only
            // the right half is broken: the left could still be processed, so its unchanged bytes
            // later show that nothing is written unless both halves can be read.
            const PageSide right = PageSide::Right;
            QFile broken(mode == JobModeBatchColour ? book.Kept(page, right) : book.Processed(page, right));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("not a picture");
        }
        const QByteArray left = Bytes(book.Processed(page, PageSide::Left));
        BatchSetup setup = book.Setup(mode);
        setup.rotateOperation = Rotate180;
        setup.tone = {3, 0, 0};
        // Code 3 differs from the page's code 1, so the colour job really reaches the broken copy
        // instead of stopping early with Unchanged.
        setup.colourCode = 3;
        const BatchPageOutcome outcome = ProcessBatchPage(page, setup);
        EXPECT_EQ(outcome.result, BatchPageResult::Failed);
        // The kept and the processed right half both have p_right in their names, so one check
        // covers all three jobs.
        EXPECT_TRUE(outcome.error.contains("p_right")) << outcome.error.toStdString();
        EXPECT_EQ(Bytes(book.Processed(page, PageSide::Left)), left);
    }
}

}  // namespace
}  // namespace qm
