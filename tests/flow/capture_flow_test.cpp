/*
 * Runs captures through CaptureFlow against a real book tree in a temporary folder, then checks
 * the page records, the files on disk and the numbers stamped into thumbnails. The fixture
 * supplies the hooks, which count calls and collect messages, and a cheap flattener that halves
 * the photo. A test changes the settings first, builds a StillArrival from them, and hands it to
 * Capture, which starts the flow and pumps the Qt event loop until captureEnded fires. Page files
 * are found through the page's source path, so the checks follow a page when its row changes. A
 * separate table test at the end covers how camera facts choose the nominal size and
 * interpolation.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <opencv2/imgproc.hpp>

#include "../pipeline/synthetic_desk.h"
#include "core/base/atomic_file.h"
#include "core/settings/app_settings.h"
#include "imaging/codec/image_codec.h"
#include "library/actions/node_actions.h"
#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"
#include "pipeline/finishing/page_thumbnail.h"
#include "pipeline/flow/camera_inputs.h"
#include "pipeline/flow/capture_flow.h"
#include "pipeline/flow/flat_placeholders.h"
#include "pipeline/flow/page_pipeline.h"

namespace qm {
namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 20, 30, 400));

// Splits the photo in the middle (a double page) or keeps it whole: the engine's
// contract without its cost. Fails when the photo is uniformly dark.
bool HalvingFlattener(const cv::Mat& photo, const VistrelFlatOptions& options, const std::string&,
                      std::vector<cv::Mat>& pages) {
    // Only the first channel is averaged. Still(5) gives about 5.9, because its small rectangle
    // holds 30 there, and is refused; Still(150) and Still() stay far above 10.
    if (cv::mean(photo)[0] < 10) return false;
    pages.clear();
    if (!options.split) {
        pages.push_back(photo.clone());
        return true;
    }
    // A Rect view shares the photo's pixels, so the clone gives the page its own memory.
    pages.push_back(photo(cv::Rect(0, 0, photo.cols / 2, photo.rows)).clone());
    // The right half takes the remainder, so an odd width loses no column: 481 splits into 240 and
    // 241.
    pages.push_back(photo(cv::Rect(photo.cols / 2, 0, photo.cols - photo.cols / 2, photo.rows)).clone());
    return true;
}

cv::Mat Still(int level = 200) {
    cv::Mat still(360, 480, CV_8UC3, cv::Scalar(level, level, level));
    cv::rectangle(still, {20, 20, 100, 60}, cv::Scalar(30, 30, 200), cv::FILLED);  // tells left from right
    return still;
}

cv::Mat Read(const QString& path) {
    // An unreadable file gives an empty image, which Difference then reports as 1e9 against a real
    // picture, so the comparison fails instead of crashing.
    codec::CodecError error;
    auto image = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error);
    return image ? image->pixels : cv::Mat();
}

double Difference(const cv::Mat& a, const cv::Mat& b) {
    // Large enough to fail the 3.0 limits used below when a picture is missing or has another size
    // or type.
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    // The L1 norm sums over the channels but is divided by the pixel count, so for a colour
    // picture a result of 3.0 means about one grey level per channel. That leaves room for JPEG
    // loss.
    return cv::norm(a, b, cv::NORM_L1) / double(a.total());
}

// Member order matters here: outputDir is built from tmp, and flow is declared after tree and
// pipeline, so it is destroyed before the two objects it was constructed with.
struct CaptureFlowTest : ::testing::Test {
    QTemporaryDir tmp;
    QString outputDir = tmp.path() + "/lib";
    BookTree tree{[this] { return outputDir; }};
    BookNode* book = nullptr;
    PagePipeline pipeline;
    std::unique_ptr<CaptureFlow> flow;
    AppSettings settings;
    QStringList messages, failures;
    // ended is what the waiting loops watch; the other counters are compared by the tests after
    // the wait.
    int releases = 0, saves = 0, flatFailures = 0, ended = 0;
    // Points at a record owned by the book, so it is valid only while that page stays in the tree.
    PageRecord* selected = nullptr;

    void SetUp() override {
        ASSERT_TRUE(CreateRootNode(tree, "Books", kNow));
        book = CreateCategoryAndBook(tree, "History", "Atlas", kNow).book;
        ASSERT_TRUE(book);
        // Switches on the page numbers that ThumbnailNumber reads back.
        settings.AddPageIndex = "1";
        CaptureFlowHooks hooks;
        // Counts the save and reports success to the flow.
        hooks.saveModel = [this] { return ++saves > 0; };
        hooks.message = [this](const char* title, const char* text) { messages << QString("%1/%2").arg(title, text); };
        hooks.failed = [this](const QString& why) { failures << why; };
        hooks.flatFailure = [this] { ++flatFailures; };
        hooks.captureEnded = [this](BookNode*, PageRecord* page) {
            selected = page;
            ++ended;
        };
        // The files are removed before the record, because their names are built from page->path
        // and RemoveImageAt takes that record out of the book. The loop returns at once
        // afterwards, so the shifted indices are not used.
        hooks.deletePage = [this](BookNode* b, PageRecord* page) {
            for (size_t i = 0; i < b->pages.size(); ++i)
                if (b->pages[i].get() == page) {
                    QFile::remove(PageSourcePath(Folder(), page->path));
                    for (PageSide side : {PageSide::Left, PageSide::Right})
                        QFile::remove(PageProcessedPath(Folder(), page->path, side));
                    tree.RemoveImageAt(b, int(i));
                    return true;
                }
            return false;
        };
        hooks.flattener = HalvingFlattener;
        flow = std::make_unique<CaptureFlow>(tree, pipeline, hooks);
    }

    QString Folder() const { return tree.NodeFolderPath(book); }

    // Builds a capture of one still at 300 dpi for the fixture's book. selectedRow and
    // replacePositions keep their defaults, so a test for inserting or replacing sets them itself.
    StillArrival Arrival(int mode, cv::Mat still = Still()) {
        StillArrival a;
        a.captureMode = mode;
        a.still = std::move(still);
        a.dpiX = a.dpiY = 300;
        a.book = book;
        // The settings are read at this moment, so a test must change them before it calls
        // Arrival; later changes do not reach this capture.
        a.settings = ReadCaptureSettings(settings);
        a.release = [this] { ++releases; };
        return a;
    }

    // Runs the capture to its end (the worker's results arrive as queued calls).
    bool Capture(StillArrival a) {
        // Both counters are noted before Start, since a refused capture gives its release before
        // Start returns.
        const int before = ended;
        const int releasedBefore = releases;
        const bool started = flow->Start(std::move(a));
        QElapsedTimer clock;
        clock.start();
        // The loop is skipped when Start refuses. Otherwise it lets the queued results run on this
        // thread, and gives up after 60 seconds so that a lost result fails the test rather than
        // hanging it.
        while (started && ended == before && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(releases, releasedBefore + 1) << "the capture controls come back exactly once";
        // True means that the capture was accepted and reported its end, not that a page was made:
        // a still that could not be saved also gives true.
        return started && ended > before;
    }

    QString Processed(int row, PageSide side) const {
        return PageProcessedPath(Folder(), book->pages.at(size_t(row))->path, side);
    }
    QString SourceHalf(int row, PageSide side) const {
        return PageSourceHalfPath(Folder(), book->pages.at(size_t(row))->path, side);
    }
    QString Thumbnail(int row, PageSide side) const {
        return PageThumbnailPath(Folder(), book->pages.at(size_t(row))->path, PageFolderKind::Processed, side);
    }
    // The number stamped into a page's thumbnail: the candidate whose rendering is closest.
    int ThumbnailNumber(int row, PageSide side) const {
        // The number is found by comparison instead of text recognition. The source half carries
        // no number, so it is rendered with each number from 1 to 12 and the rendering nearest to
        // the stored thumbnail wins; on a tie the lower number stays. A test that needs numbers
        // above 12 must raise the limit.
        const cv::Mat thumb = Read(Thumbnail(row, side));
        const cv::Mat plain = Read(SourceHalf(row, side));
        int best = -1;
        double bestDifference = 1e18;
        for (int n = 1; n <= 12; ++n) {
            const double d = Difference(thumb, PageThumbnailImage(plain, 1, n, 1, 0));
            if (d < bestDifference) {
                bestDifference = d;
                best = n;
            }
        }
        return best;
    }
};

// With the default process type a capture gives a left and a right page, and each takes a number
// of its own: 1 and 2 for the first capture, 3 and 4 for the second.
TEST_F(CaptureFlowTest, AppendedDoublePageHasEveryFileRecordAndNumber) {
    settings.AutoFlat = "0";  // the flattening choice lies in the process type
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_EQ(book->pages.size(), 2u);
    const PageRecord& page = *book->pages[0];
    EXPECT_TRUE(page.PaperType);
    EXPECT_EQ(page.ScanPaperType, 0);
    EXPECT_EQ(page.ColorMode, 1);
    EXPECT_EQ(page.ShenFenZhengType, 1);
    EXPECT_TRUE(QFileInfo(page.path).isFile());
    for (int row : {0, 1})
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            EXPECT_TRUE(QFileInfo(Processed(row, side)).isFile());
            EXPECT_TRUE(QFileInfo(SourceHalf(row, side)).isFile());
            EXPECT_TRUE(QFileInfo(Thumbnail(row, side)).isFile());
            // A leftover loading picture would also pass the isFile check, so its absence is what
            // shows that the processed page was really written.
            EXPECT_FALSE(HoldsLoadingPicture(Processed(row, side)));
        }
    // The left half of the still is the left page, at the still's resolution.
    EXPECT_LT(Difference(Read(SourceHalf(0, PageSide::Left)), Still()(cv::Rect(0, 0, 240, 360))), 3.0);
    codec::CodecError error;
    auto left = codec::ReadImageFile(QFile::encodeName(Processed(0, PageSide::Left)).toStdString(), error);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->dpiX, 300);
    EXPECT_EQ(ThumbnailNumber(0, PageSide::Left), 1);
    EXPECT_EQ(ThumbnailNumber(0, PageSide::Right), 2);
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Left), 3);
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Right), 4);
    EXPECT_EQ(selected, book->pages[1].get());
    // Two captures with at least two saves apiece give the 4.
    EXPECT_GE(saves, 4) << "saved when recorded and when finished";
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(CaptureFlowTest, SinglePageMakesNoRightPageAndCountsOne) {
    settings.ImageProcessType = "1";
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_EQ(book->pages.size(), 2u);
    EXPECT_FALSE(book->pages[0]->PaperType);
    EXPECT_FALSE(QFileInfo::exists(Processed(0, PageSide::Right)));
    EXPECT_FALSE(QFileInfo::exists(Thumbnail(0, PageSide::Right)));
    // The first capture used up just one number, so the second page is 2; after a double page it
    // would be 3.
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Left), 2);
}

TEST_F(CaptureFlowTest, InsertedPagesGoBeforeOrAfterTheSelectionNumberedAsAppended) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    // Ids are kept because the rows shift when pages are inserted.
    const int firstId = book->pages[0]->id, secondId = book->pages[1]->id;

    StillArrival before = Arrival(CaptureInsertBefore);
    // The new page takes row 1 and the page selected there moves to row 2.
    before.selectedRow = 1;
    ASSERT_TRUE(Capture(std::move(before)));
    ASSERT_EQ(book->pages.size(), 3u);
    EXPECT_EQ(book->pages[0]->id, firstId);
    EXPECT_EQ(book->pages[2]->id, secondId);
    EXPECT_EQ(selected, book->pages[1].get());
    // The number follows the count of pages already in the book, not the row: two double pages
    // used 1 to 4, so the inserted one starts at 5.
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Left), 5);

    StillArrival after = Arrival(CaptureInsertAfter);
    after.selectedRow = 0;
    ASSERT_TRUE(Capture(std::move(after)));
    ASSERT_EQ(book->pages.size(), 4u);
    EXPECT_EQ(book->pages[0]->id, firstId);
    EXPECT_EQ(selected, book->pages[1].get());
    // Three double pages used 1 to 6, so this one starts at 7 although it stands in row 1.
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Left), 7);
}

TEST_F(CaptureFlowTest, InsertOrReplaceWithoutASelectedPageIsRefused) {
    for (int mode : {int(CaptureInsertBefore), int(CaptureInsertAfter), int(CaptureReplace)}) {
        messages.clear();
        const int releasedBefore = releases;
        // Start is called directly because the refusal is decided before it returns, so there is
        // no captureEnded to wait for. The controls must be released all the same.
        EXPECT_FALSE(flow->Start(Arrival(mode)));
        EXPECT_EQ(messages, QStringList{"Tooltip/NoImageSelected"});
        EXPECT_EQ(releases, releasedBefore + 1);
    }
    EXPECT_TRUE(book->pages.empty());
    // A still without pixels is refused even for appending, which needs no selected page.
    EXPECT_FALSE(flow->Start(Arrival(CaptureAppend, cv::Mat())));
}

TEST_F(CaptureFlowTest, ReplaceDeletesTheOldPageAndRecordsTheNewOneInItsPlace) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    // The path is copied, since the record it comes from is deleted by the replacement.
    const QString oldSource = book->pages[0]->path;
    const int secondId = book->pages[1]->id;
    StillArrival replace = Arrival(CaptureReplace, Still(150));
    replace.selectedRow = 0;
    ASSERT_TRUE(Capture(std::move(replace)));
    ASSERT_EQ(book->pages.size(), 2u);
    EXPECT_NE(book->pages[0]->path, oldSource);
    // The file disappears through the fixture's deletePage hook, so this also shows that the flow
    // called it for the old page.
    EXPECT_FALSE(QFileInfo::exists(oldSource));
    EXPECT_EQ(book->pages[1]->id, secondId);
    EXPECT_TRUE(QFileInfo(Processed(0, PageSide::Left)).isFile());
}

// Still(5) lies below the flattener's darkness limit. The capture still ends with a recorded page:
// the left side holds the whole photo, the right side the failure picture, and both keep their
// numbers 1 and 2.
TEST_F(CaptureFlowTest, EngineFailureKeepsThePhotoAndTheFailurePictureBothNumbered) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend, Still(5))));
    ASSERT_EQ(book->pages.size(), 1u);
    EXPECT_EQ(flatFailures, 1);
    // The comparison is with the full 480 by 360 still, so a halved photo would fail on its size.
    EXPECT_LT(Difference(Read(SourceHalf(0, PageSide::Left)), Still(5)), 3.0);
    const QByteArray& fail = FlatPlaceholderBytes(FlatPlaceholder::Fail);
    codec::CodecError error;
    auto failPicture = codec::DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(fail.data()), size_t(fail.size())),
                                          codec::ImageFileType::Jpeg, "Fail.jpg", error);
    ASSERT_TRUE(failPicture);
    EXPECT_LT(Difference(Read(SourceHalf(0, PageSide::Right)), failPicture->pixels), 3.0);
    EXPECT_EQ(ThumbnailNumber(0, PageSide::Left), 1);
    EXPECT_EQ(ThumbnailNumber(0, PageSide::Right), 2);
}

TEST_F(CaptureFlowTest, KeptSourcePagesTakeTheStampedResolutionAndTheNominalSize) {
    settings.ImageProcessType = "2";
    settings.DPIX = "300";
    // Unequal values make a swap of the horizontal and vertical resolution visible.
    settings.DPIY = "96";
    StillArrival a = Arrival(CaptureAppend);
    a.dpiX = 300;
    a.dpiY = 96;
    // Set on the arrival because ReadCaptureSettings has already run inside Arrival. The size is
    // twice the still's 480 by 360 in both directions, so the picture must be enlarged.
    a.settings.nominalSize = cv::Size(960, 720);
    ASSERT_TRUE(Capture(std::move(a)));
    ASSERT_EQ(book->pages.size(), 1u);
    codec::CodecError error;
    auto left = codec::ReadImageFile(QFile::encodeName(Processed(0, PageSide::Left)).toStdString(), error);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->dpiX, 300);
    EXPECT_EQ(left->dpiY, 96);
    EXPECT_EQ(left->pixels.size(), cv::Size(960, 720));
    EXPECT_EQ(Read(book->pages[0]->path).size(), cv::Size(960, 720)) << "the source is brought to the nominal size";
    EXPECT_FALSE(QFileInfo::exists(Processed(0, PageSide::Right)));
}

TEST_F(CaptureFlowTest, ThresholdOutsideItsRangeBecomes51) {
    // A bad value is replaced, not clamped: 150 gives 51 and not an upper limit, and zero counts
    // as outside the range too.
    for (const char* value : {"0", "150", "-3"}) {
        settings.Threshold_FlatToBlackWhite = value;
        EXPECT_EQ(ReadCaptureSettings(settings).bwThreshold, 51) << value;
    }
    settings.Threshold_FlatToBlackWhite = "35";
    EXPECT_EQ(ReadCaptureSettings(settings).bwThreshold, 35);
}

TEST_F(CaptureFlowTest, FlatteningAlongCurvesThatFindNoPageLeavesThePageAsItWas) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    const QString left = Processed(0, PageSide::Left);
    QFile before(left);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes are compared later rather than the pixels, so even writing the same picture again
    // with a different encoding would be noticed.
    const QByteArray bytes = before.readAll();
    PageFinishing work;
    work.bookFolder = Folder();
    work.sourcePath = book->pages[0]->path;
    work.settings = ReadCaptureSettings(settings);
    // Without any curve dots the flattener has no page to follow, which brings about the failure.
    work.flattener = ManualPageFlattener(CurveDots{});
    // Asks for the existing page to stay, unlike a failed capture, where the failure picture is
    // stored.
    work.keepPageOnFailure = true;
    // Called directly, so the work is finished when the call returns and no event loop is needed.
    const PageOutcome outcome = FinishPage(work);
    EXPECT_EQ(outcome.result, -1);
    QFile after(left);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_TRUE(QFileInfo(Processed(0, PageSide::Right)).isFile());
}

// Several documents on a dark desk, kept as photographed.
struct MultiDocument : CaptureFlowTest {
    void SetUp() override {
        // The base must run first, as it creates the book and the flow; the settings below are
        // read later, when Arrival is called.
        CaptureFlowTest::SetUp();
        settings.ImageProcessType = "2";
        settings.MultiDeskewCrop = "1";
        settings.DeskVal = "2";
    }
    // Places sheets of 200 by 300 at steps of 300 pixels: four stand at x = 150, 450, 750 and 1050
    // in the 1200-pixel frame. A fifth would be at 1350, outside it, so count must not exceed
    // four.
    static cv::Mat Documents(int count) {
        cv::Mat frame = test::DeskFrame({1200, 500});
        for (int i = 0; i < count; ++i)
            test::DrawSheet(frame, cv::Point2f(150.0f + 300.0f * float(i), 250.0f), cv::Size2f(200, 300), 0.0f);
        return frame;
    }
};

TEST_F(MultiDocument, EachDocumentBecomesAPageInDetectionOrder) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend, Documents(4))));
    ASSERT_EQ(book->pages.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        const cv::Mat page = Read(Processed(row, PageSide::Left));
        EXPECT_NEAR(page.cols, 200, 12);
        EXPECT_NEAR(page.rows, 300, 12);
    }
    // A document counts as one page, so the fourth gets number 4.
    EXPECT_EQ(ThumbnailNumber(3, PageSide::Left), 4);
}

TEST_F(MultiDocument, NothingFoundKeepsTheCaptureAsOnePage) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend, test::DeskFrame({600, 400}))));
    EXPECT_EQ(book->pages.size(), 1u);
}

TEST_F(MultiDocument, ReplaceWithFewerTickedPagesThanDocumentsChangesNothing) {
    // The two pages to be replaced are made as ordinary captures first; the setting goes back on
    // before the replacing arrival is built.
    settings.MultiDeskewCrop = "0";
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    settings.MultiDeskewCrop = "1";
    const QString first = book->pages[0]->path, second = book->pages[1]->path;
    StillArrival replace = Arrival(CaptureReplace, Documents(3));
    // Two ticked rows stand against three documents. The number of documents is known only after
    // detection, so Start accepts the capture and the refusal arrives with its end.
    replace.replacePositions = {"0", "1"};
    ASSERT_TRUE(Capture(std::move(replace)));
    EXPECT_EQ(messages, QStringList{"Tooltip/NoImageSelected"});
    ASSERT_EQ(book->pages.size(), 2u);
    EXPECT_EQ(book->pages[0]->path, first);
    EXPECT_EQ(book->pages[1]->path, second);
    EXPECT_TRUE(QFileInfo::exists(first));
}

// The processed page of the n-th document cannot be written (the disk is full then).
class FailingPlaceholder : public FileSystemOps {
public:
    // failAt counts from 1, because calls_ is raised before it is compared.
    explicit FailingPlaceholder(int failAt) : failAt_(failAt) {}
    int Rename(const char* from, const char* to) override {
        const std::string target(to);
        // Selects left-hand processed pages and leaves thumbnails and source files alone. The
        // length test keeps size() - 9 from wrapping below zero, and 9 is the length of
        // "_left.jpg". The counter comes last in the && chain, so other renames do not advance it.
        if (target.find("/Processed/") != std::string::npos && target.find("PXThumbnail") == std::string::npos &&
            target.size() > 9 && target.compare(target.size() - 9, 9, "_left.jpg") == 0 && ++calls_ == failAt_) {
            // The caller finds the reason in errno, as after a real failed rename.
            errno = ENOSPC;
            return -1;
        }
        return FileSystemOps::Rename(from, to);
    }

private:
    int failAt_;
    int calls_ = 0;
};

TEST_F(MultiDocument, FailureOfTheThirdOfFourKeepsTheFirstTwoAndDeletesOnlyTheThird) {
    // The four loading pictures written when the documents are saved, then for each page
    // its loading picture again and its processed page: the ninth is the third page's.
    FailingPlaceholder ops(9);
    // Declared after ops, so it is destroyed before the object it was given.
    ScopedFileSystemOps scoped(ops);
    ASSERT_TRUE(Capture(Arrival(CaptureAppend, Documents(4))));
    ASSERT_EQ(book->pages.size(), 2u);
    // The fourth document gets no page either, yet a single failure is reported, because the work
    // stops at the third.
    EXPECT_EQ(failures.size(), 1);
    for (int row : {0, 1}) EXPECT_TRUE(QFileInfo(Processed(row, PageSide::Left)).isFile());
    const QStringList sources = QDir(Folder() + "Source").entryList({"*.jpg"}, QDir::Files, QDir::Name);
    QStringList whole;
    for (const QString& name : sources)
        if (!name.contains("_left") && !name.contains("_right")) whole << name;
    EXPECT_EQ(whole.size(), 3) << "the first two pages and the fourth document's file; the third is gone";
    EXPECT_EQ(selected, book->pages[1].get());
}

TEST_F(CaptureFlowTest, AStillThatCannotBeSavedRecordsNothing) {
    // A file where the book's Source folder should be.
    const QString source = Folder() + "Source";
    // The folder must go first, since a file cannot be created under the name of an existing
    // folder.
    ASSERT_TRUE(QDir(source).removeRecursively());
    QFile blocker(source);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    EXPECT_TRUE(book->pages.empty());
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(CaptureFlowTest, ABookRemovedDuringTheCaptureGetsNoPage) {
    // Capture is not used here, because the book has to be removed between Start and the first
    // pass of the event loop. The worker's results wait in the queue until then.
    ASSERT_TRUE(flow->Start(Arrival(CaptureAppend)));
    // Taken before the removal, as Folder() needs the book's node.
    const QString folder = Folder();
    tree.RemoveNode(book, book->parent, false);
    QElapsedTimer clock;
    clock.start();
    while (ended == 0 && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(failures.size(), 1);
    // The still must not stay behind as a file that no record refers to.
    EXPECT_TRUE(QDir(folder + "Source").entryList({"*.jpg"}, QDir::Files).isEmpty());
}

TEST_F(CaptureFlowTest, PagesCutShortByACrashAreFinishedAgain) {
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    ASSERT_TRUE(Capture(Arrival(CaptureAppend)));
    // The program died while the second page's engine worked, and before the first
    // page's processed files were written at all.
    ASSERT_TRUE(WriteFlatPlaceholder(FlatPlaceholder::Loading, Processed(1, PageSide::Left)));
    ASSERT_TRUE(QFile::remove(Processed(0, PageSide::Left)));
    ASSERT_TRUE(QFile::remove(Processed(0, PageSide::Right)));
    // Both damaged pages count: one holds the loading picture, the other has no processed files.
    EXPECT_EQ(flow->FinishInterruptedPages(book, ReadCaptureSettings(settings)), 2);
    QElapsedTimer clock;
    clock.start();
    const int before = ended;
    while (ended == before && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int row : {0, 1}) {
        EXPECT_FALSE(HoldsLoadingPicture(Processed(row, PageSide::Left)));
        EXPECT_TRUE(QFileInfo(Processed(row, PageSide::Right)).isFile());
    }
    // Finishing again keeps the page's old number: the first row holds 1 and 2, so the second
    // starts at 3.
    EXPECT_EQ(ThumbnailNumber(1, PageSide::Left), 3);
    EXPECT_EQ(flow->FinishInterruptedPages(book, ReadCaptureSettings(settings)), 0) << "nothing left to finish";
}

}  // namespace
}  // namespace qm


namespace qm {
namespace {

TEST(CameraFacts, ChooseTheNominalSizeAndTheInterpolatingWriter) {
    capture::CameraModel interpolating;
    interpolating.group = 3;
    interpolating.interpolated = {{capture::InterpolatedSize::Mode::Replace, 0, 5120, 3840}};
    capture::CameraModel fixed;
    fixed.group = 15;
    struct Case {
        const char* name;
        const capture::CameraModel* model;
        int viewMode, processType, deskewCrop;
        bool interpolate;
        cv::Size nominal;
    };
    // Rows two to five change one fact of the first row, which shows what switches interpolation
    // off. The nominal size stays 5120 by 3840 in those rows, so it does not depend on
    // interpolation.
    const Case cases[] = {
        {"interpolated entry, kept source while scanning", &interpolating, 1, 2, 0, true, {5120, 3840}},
        {"page-turn scanning too", &interpolating, 5, 2, 0, true, {5120, 3840}},
        {"a flattened page is not interpolated", &interpolating, 1, 0, 0, false, {5120, 3840}},
        {"nor a deskewed one", &interpolating, 1, 2, 1, false, {5120, 3840}},
        {"nor outside the scan view", &interpolating, 0, 2, 0, false, {5120, 3840}},
        {"group 15 has one fixed size", &fixed, 1, 2, 0, false, {5456, 4092}},
    };
    for (const Case& c : cases) {
        CameraCaptureFacts facts;
        facts.model = *c.model;
        // Neither size equals an expected one, so taking the nominal size from this list would
        // fail.
        facts.deviceSizes = {{4608, 3456}, {2592, 1944}};
        facts.viewMode = c.viewMode;
        CaptureSettings settings;
        settings.processType = c.processType;
        settings.deskewCrop = c.deskewCrop;
        StillSaving saving;
        ApplyCameraFacts(facts, settings, saving);
        EXPECT_EQ(saving.interpolate, c.interpolate) << c.name;
        EXPECT_EQ(settings.nominalSize, c.nominal) << c.name;
    }
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    // A QCoreApplication must exist before the tests run, because the worker's queued results are
    // delivered through its event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
