#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/engine/book_outline.h"
#include "imaging/engine/line_field.h"
#include "imaging/engine/line_measure.h"
#include "imaging/engine/page_cleanup.h"
#include "imaging/engine/page_ladder.h"
#include "imaging/engine/vistrel.h"
#include "synthetic_page.h"

using namespace qm::engine;
namespace fs = std::filesystem;

namespace {

constexpr int kPitch = 40;  // rows between lines of print

// A page of lines of letters on slightly yellowed paper.
cv::Mat TextPage(cv::Size size, unsigned seed = 5) {
    return qm::engine::testing::LetterLinesPage(size, cv::Scalar(200, 228, 238), kPitch, seed);
}

// A page of lines of even rings the size of letters: lines of print as straight
// and parallel as the measure can see, so that what a model adds stands out.
cv::Mat BoxPage(cv::Size size) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(220, 232, 238));
    for (int y = 60; y < size.height - 40; y += kPitch)
        for (int x = 50, i = 0; x < size.width - 60; x += 16, ++i)
            if (i % 6 != 5) cv::rectangle(page, cv::Rect(x, y - 18, 11, 18), cv::Scalar(40, 40, 50), 3);
    return page;
}

// Maps of `size` whose row y at column x is taken from row y + shift(x, y).
template <typename Shift>
PageWarp Warp(cv::Size size, Shift shift) {
    PageWarp w{size, cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            w.mapX.at<float>(y, x) = float(x);
            w.mapY.at<float>(y, x) = float(y + shift(x, y));
        }
    return w;
}

double Bend(int x, int width) { return 45 * std::sin(CV_PI * x / width); }

cv::Mat Apply(const cv::Mat& image, const PageWarp& warp) {
    cv::Mat out;
    cv::remap(image, out, warp.mapX, warp.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat Chosen(const cv::Mat& photo, std::vector<PageModel> models, ModelChoice& choice) {
    choice = ChoosePageModel(JudgeCopy(photo), models);
    PageWarp warp = models[choice.model].warp;
    if (choice.field) ApplyLineField(*choice.field, warp);
    return Apply(photo, warp);
}

}  // namespace

// The ladder keeps the strongest model unless its page is clearly less straight than the
// photo or loses lines of print; a model that would break the lines into waves is
// rejected and the milder result kept.
TEST(PageLadder, StrongerModelOnlyWhereItsPageIsStraighter) {
    const cv::Size size(900, 1200);
    const cv::Mat flat = TextPage(size);
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    // The photo of a bent page, and the model that undoes the bend.
    const cv::Mat bentPhoto = Apply(flat, Warp(size, [&](int x, int) { return -Bend(x, size.width); }));
    const PageWarp unbend = Warp(size, [&](int x, int) { return Bend(x, size.width); });
    // A model that breaks straight lines into short waves (too quick for any smooth bend).
    const PageWarp waves = Warp(size, [](int x, int) { return 0.45 * kPitch * std::sin(2 * CV_PI * x / 110.0); });

    struct Case {
        const char* name;
        const cv::Mat& photo;
        const PageWarp& strong;
        size_t expectedModel;
    };
    const Case cases[] = {
        {"a model that straightens a bent page is taken", bentPhoto, unbend, 0},
        {"a model that waves a flat page is rejected", flat, waves, 1},
        {"a model that waves a bent page is rejected", bentPhoto, waves, 1},
    };
    for (const Case& c : cases) {
        ModelChoice choice;
        const cv::Mat page = Chosen(c.photo, {{"strong", c.strong}, {"cut", identity}}, choice);
        EXPECT_EQ(choice.model, c.expectedModel) << c.name << " (chose " << choice.name << ")";
        const LineMeasure in = MeasureTextLines(c.photo), out = MeasureTextLines(page);
        EXPECT_GE(out.lines, in.lines - 1) << c.name;
        EXPECT_LE(out.residual, in.residual + 0.01) << c.name;
        EXPECT_LE(out.slopeSpreadDeg, in.slopeSpreadDeg + 0.1) << c.name;
    }
}

// A photo whose lines run in waves too steep for the line measure to follow (it finds
// no lines in it), and a model that undoes the waves but leaves one gentle bend: the
// model's page has lines enough to show that bend, and the bend of its lines is taken
// on top, although the photo has no lines to hold the page to.
TEST(PageLadder, PhotoTooBentToMeasureIsStraightenedByItsPagesOwnLines) {
    const cv::Size size(900, 1200);
    const cv::Mat flat = TextPage(size, 13);
    auto waves = [&](int x) { return 80 * std::sin(4 * CV_PI * x / size.width); };
    const cv::Mat photo = Apply(flat, Warp(size, [&](int x, int) { return -waves(x); }));
    const PageWarp unwaved = Warp(size, [&](int x, int) { return waves(x) - 0.5 * Bend(x, size.width); });
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    const LineMeasure in = MeasureTextLines(photo), model = MeasureTextLines(Apply(photo, unwaved));
    ASSERT_LT(in.lines, 6) << "the photo's print is too bent to measure";
    ASSERT_GE(model.lines, 15);
    ASSERT_GT(model.slopeSpreadDeg, 1.0) << "the model's page is still bent";

    ModelChoice choice;
    const LineMeasure out = MeasureTextLines(Chosen(photo, {{"unwaved", unwaved}, {"cut", identity}}, choice));
    EXPECT_EQ(choice.name, "unwaved+lines");
    EXPECT_GE(out.lines, model.lines - 1);
    EXPECT_LT(out.slopeSpreadDeg, 0.3 * model.slopeSpreadDeg);
    EXPECT_LE(out.residual, model.residual);
}

// Maps that turn every other line of print by `deg` one way and the others the other
// way: straight lines whose slopes no smooth bend can bring together.
PageWarp Alternate(cv::Size size, double deg) {
    return Warp(size, [=](int x, int y) {
        const int line = (y - 60 + kPitch / 2) / kPitch;
        const double angle = (line % 2 ? deg : -deg) * CV_PI / 180;
        return std::tan(angle) * (x - size.width / 2.0);
    });
}

// The ladder judges a photo with large print on a shrunk copy, where a turn of the lines
// by a tenth of a degree or two all but vanishes; the page is written at full size, where
// it shows. A stronger model whose page as written is within the measure's noise of the
// photo is kept; one that looks straight on the judged copy but as written is less
// parallel than the photo is not: the milder result below it is (the next model, or the
// photo's own region), also where the judged copy took it with the bend of its lines on
// top.
TEST(PageLadder, PageStraightOnlyOnTheJudgedCopyKeepsTheMilderResult) {
    const cv::Size size(900, 1200);
    const cv::Mat photo = BoxPage(size);
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    const PageWarp mild = Alternate(size, 0.085);
    const SmallPhoto copy = JudgeCopy(photo);
    ASSERT_LT(copy.scale, 0.7) << "the photo is judged on a shrunk copy";
    // The same copy without the photo itself: the ladder as it judges on the copy alone.
    SmallPhoto copyAlone = copy;
    copyAlone.whole.release();
    const LineMeasure in = MeasureTextLines(photo), mildPage = MeasureTextLines(Apply(photo, mild));
    ASSERT_GE(in.lines, 20);
    ASSERT_LE(mildPage.slopeSpreadDeg, in.slopeSpreadDeg + 0.1) << "the mild page is as parallel as the photo";
    ASSERT_LE(mildPage.residual, in.residual + 0.01) << "the mild page is as straight as the photo";
    auto asWritten = [&](const PageWarp& strong) {
        const LineMeasure page = MeasureTextLines(Apply(photo, strong));
        return page.lines >= in.lines - 1 && page.residual <= in.residual + 0.01 &&
               page.slopeSpreadDeg <= in.slopeSpreadDeg + 0.1;
    };

    struct Case {
        const char* name;
        double turnDeg;        // of the strong model's lines, every other one the other way
        bool withMild;         // the mild model between the strong one and the floor
        const char* onCopy;    // chosen judging on the copy alone
        const char* expected;  // chosen with the page held as written
    };
    const Case cases[] = {
        {"as straight when written", 0.1, true, "strong", "strong"},
        {"straight on the copy only", 0.15, true, "strong", "mild"},
        {"straight on the copy only, no milder model", 0.15, false, "strong", "crop"},
        {"straight with its bend on top on the copy only", 0.17, true, "strong+lines", "mild"},
        {"clearly less parallel on the copy too", 0.5, true, "mild", "mild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageWarp strong = Alternate(size, c.turnDeg);
        std::vector<PageModel> models{{"strong", strong}, {"mild", mild}, {"crop", identity}};
        if (!c.withMild) models.erase(models.begin() + 1);
        EXPECT_EQ(asWritten(strong), std::string(c.expected) == "strong") << "the strong page as written";
        EXPECT_EQ(ChoosePageModel(copyAlone, models).name, c.onCopy);
        ModelChoice choice;
        const LineMeasure out = MeasureTextLines(Chosen(photo, models, choice));
        EXPECT_EQ(choice.name, c.expected);
        EXPECT_GE(out.lines, in.lines - 1);
        EXPECT_LE(out.residual, in.residual + 0.01);
        EXPECT_LE(out.slopeSpreadDeg, in.slopeSpreadDeg + 0.1);
    }
}

// Lines of print broken at a wide gap (as Chinese print breaks at its commas) are
// measured as two pieces each; the pieces side by side make up one row of print, also
// where the lines are bent or turned, and rows a line apart stay apart.
TEST(PageLadder, PiecesOfABrokenLineAreOneRowOfPrint) {
    const cv::Size size(900, 1200);
    cv::Mat broken(size, CV_8UC3, cv::Scalar(220, 232, 238));
    int rows = 0;
    for (int y = 60; y < size.height - 40; y += kPitch, ++rows)
        for (int x = 50, i = 0; x < size.width - 60; x += 16, ++i)
            if (i % 6 != 5 && (x < 400 || x > 480)) cv::rectangle(broken, cv::Rect(x, y - 18, 11, 18), cv::Scalar(40, 40, 50), 3);
    struct Case {
        const char* name;
        cv::Mat photo;
        bool brokenLines;
    };
    const Case cases[] = {
        {"broken lines", broken, true},
        {"broken lines, bent", Apply(broken, Warp(size, [&](int x, int) { return -0.5 * Bend(x, size.width); })), true},
        {"broken lines, turned", Apply(broken, Warp(size, [&](int x, int) { return std::tan(1.5 * CV_PI / 180) * x; })), true},
        {"whole lines", BoxPage(size), false},
    };
    LineMeasureOptions detail;
    detail.keepDetail = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineMeasure m = MeasureTextLines(c.photo, detail);
        if (c.brokenLines) {
            ASSERT_GE(m.lines, rows + rows / 2) << "the measure follows the pieces";
        }
        EXPECT_NEAR(RowsOfPrint(m), rows, 1);
    }
}

// Maps that turn the top quarter of the lines of a half-size BoxPage by `deg`, every
// other one the other way, and leave the others: the slopes' spread grows with the turn
// while the lines stay as straight, and no smooth bend brings them together.
PageWarp TurnTopLines(cv::Size size, double deg) {
    const int quarter = (size.height - 40) / (kPitch / 2) / 4;
    return Warp(size, [=](int x, int y) {
        const int line = (y - 20) / (kPitch / 2);
        const double angle = (line % 2 ? deg : -deg) * CV_PI / 180;
        return line < quarter ? std::tan(angle) * (x - size.width / 2.0) : 0.0;
    });
}

// The noise allowed page against page must not add up to more than that allowed page
// against photo: a stronger page within the noise of a milder one that passed is still
// refused where it is measurably less parallel than the photo. The photo is judged as it
// is (its print is small), so the ladder sees these pages as measured here.
TEST(PageLadder, StrongerModelWithinTheMilderOnesNoiseIsStillHeldToThePhoto) {
    cv::Mat photo;
    cv::resize(BoxPage({900, 1200}), photo, {}, 0.5, 0.5, cv::INTER_AREA);
    const PageWarp identity = Warp(photo.size(), [](int, int) { return 0.0; });
    const PageWarp mild = TurnTopLines(photo.size(), 0.2), strong = TurnTopLines(photo.size(), 0.5);
    const LineMeasure in = MeasureTextLines(photo), mildPage = MeasureTextLines(Apply(photo, mild)),
                      strongPage = MeasureTextLines(Apply(photo, strong));
    ASSERT_EQ(JudgeCopy(photo).scale, 1.0) << "the photo is judged as it is";
    ASSERT_GE(in.lines, 20);
    ASSERT_LE(mildPage.slopeSpreadDeg, in.slopeSpreadDeg + 0.1) << "the mild page passes against the photo";
    ASSERT_LE(mildPage.residual, in.residual + 0.005) << "the mild page passes against the photo";
    ASSERT_GT(strongPage.slopeSpreadDeg, in.slopeSpreadDeg + 0.1) << "the strong page is less parallel than the photo";
    ASSERT_LE(strongPage.slopeSpreadDeg, mildPage.slopeSpreadDeg + 0.1) << "but within the noise of the mild page";
    ASSERT_LE(strongPage.residual, mildPage.residual + 0.01) << "but within the noise of the mild page";

    ModelChoice choice;
    const LineMeasure out = MeasureTextLines(Chosen(photo, {{"strong", strong}, {"mild", mild}, {"crop", identity}}, choice));
    EXPECT_EQ(choice.name, "mild");
    EXPECT_LE(out.slopeSpreadDeg, in.slopeSpreadDeg + 0.1);
    EXPECT_LE(out.residual, in.residual + 0.01);
}

// A photo judged as it is, and a cut whose page is longer than the photo (stretched a
// little down the page): the page, and the bend of its lines on top, are judged at the
// size they are written, so what the ladder measured is what the written page measures
// (on small print a page resampled by a few percent measures its lines well apart).
TEST(PageLadder, PageLongerThanAPhotoJudgedWholeIsJudgedAsWritten) {
    cv::Mat flat;
    cv::resize(TextPage({900, 1200}, 17), flat, {}, 0.5, 0.5, cv::INTER_AREA);
    const cv::Size size = flat.size();
    const cv::Mat photo = Apply(flat, Warp(size, [&](int x, int) { return -0.25 * Bend(x, size.width); }));
    ASSERT_EQ(JudgeCopy(photo).scale, 1.0) << "the photo is judged as it is";
    for (const double stretch : {1.0, 1.02, 1.05, 1.1}) {
        SCOPED_TRACE(stretch);
        const cv::Size longer(size.width, int(std::lround(size.height * stretch)));
        PageWarp cut{longer, cv::Mat(longer, CV_32F), cv::Mat(longer, CV_32F)};
        for (int y = 0; y < longer.height; ++y)
            for (int x = 0; x < longer.width; ++x) {
                cut.mapX.at<float>(y, x) = float(x);
                cut.mapY.at<float>(y, x) = float(y / stretch);
            }
        ModelChoice choice;
        const LineMeasure out = MeasureTextLines(Chosen(photo, {{"cut", cut}}, choice));
        ASSERT_TRUE(choice.field.has_value()) << "the bend of the lines is taken on top";
        EXPECT_EQ(choice.pageLines, out.lines);
        EXPECT_NEAR(choice.pageResidual, out.residual, 0.002);
        EXPECT_NEAR(choice.pageSlopeDeg, out.slopeSpreadDeg, 0.02);
    }
}

// Every stronger model found wanting, the ladder steps down to the mildest: a model that
// blows a small region up over the page is no page either, so the page's own region of
// the photo is kept, pixel for pixel.
TEST(PageLadder, WhenEveryModelIsWantingThePhotosRegionIsKept) {
    const cv::Size size(900, 1200);
    const cv::Mat flat = TextPage(size, 7);
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    const PageWarp waves = Warp(size, [](int x, int) { return 0.45 * kPitch * std::sin(2 * CV_PI * x / 110.0); });
    PageWarp zoomed{size, cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            zoomed.mapX.at<float>(y, x) = 300 + 0.4f * x;
            zoomed.mapY.at<float>(y, x) = 400 + 0.4f * y;
        }
    ModelChoice choice;
    const cv::Mat page = Chosen(flat, {{"waves", waves}, {"zoomed", zoomed}, {"crop", identity}}, choice);
    EXPECT_EQ(choice.name, "crop");
    EXPECT_FALSE(choice.field.has_value());
    EXPECT_TRUE(choice.passed);
    EXPECT_EQ(cv::norm(page, flat, cv::NORM_INF), 0.0);

    // Stepping down is judged model by model: a milder model that is as straight as the
    // photo is taken before the floor is reached.
    const PageWarp shifted = Warp(size, [](int, int) { return 3.0; });
    Chosen(flat, {{"waves", waves}, {"shifted", shifted}, {"crop", identity}}, choice);
    EXPECT_EQ(choice.name, "shifted");
}

// The photo's lines within a page's outline are measured as if the outline's box were
// cut out of the photo, so the plain cut measures as the photo's region does.
TEST(PageLadder, RegionOfAPhotoMeasuresAsItsCutOut) {
    cv::Mat photo(1400, 2600, CV_8UC3, cv::Scalar(60, 70, 80));
    const cv::Rect region(700, 150, 900, 1200);
    TextPage(region.size(), 3).copyTo(photo(region));
    LineMeasureOptions masked;
    masked.mask = cv::Mat::zeros(photo.size(), CV_8U);
    masked.mask(region).setTo(255);
    const LineMeasure inPhoto = MeasureTextLines(photo, masked), cut = MeasureTextLines(photo(region).clone());
    ASSERT_GE(cut.lines, 10);
    EXPECT_EQ(inPhoto.lines, cut.lines);
    EXPECT_NEAR(inPhoto.residual, cut.residual, 1e-9);
    EXPECT_NEAR(inPhoto.slopeSpreadDeg, cut.slopeSpreadDeg, 1e-9);
}

class FrameFillingPage : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("qm_ladder_test_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST(PageLadder, JudgedCopyKeepsSmallPrintAndShrinksLargePrintToItsWorkingHeight) {
    const cv::Mat page = TextPage({700, 900});
    // Print of about the working height and below is judged as it is; large print on a
    // copy where it is about that high again.
    struct Case {
        double enlarge;
        bool shrunk;
    };
    for (const Case& c : {Case{0.8, false}, Case{2.5, true}, Case{4.0, true}}) {
        SCOPED_TRACE(c.enlarge);
        cv::Mat photo;
        cv::resize(page, photo, {}, c.enlarge, c.enlarge, cv::INTER_CUBIC);
        const SmallPhoto copy = JudgeCopy(photo);
        LineMeasureOptions whole;
        whole.maxSide = 1 << 20;
        const LineMeasure onCopy = MeasureTextLines(copy.grey, whole);
        ASSERT_GT(onCopy.lines, 5);
        EXPECT_NEAR(copy.scale, double(copy.grey.cols) / photo.cols, 0.01);
        if (c.shrunk) {
            EXPECT_LT(copy.scale, 1.0);
            EXPECT_NEAR(onCopy.charHeight, kJudgeCharPx, 0.25 * kJudgeCharPx);
        } else {
            EXPECT_EQ(copy.grey.size(), photo.size());
        }
    }
}

// A page photographed so close that no desk shows is flattened from its print, not
// refused; a photo of an empty desk still is.
TEST_F(FrameFillingPage, IsFlattenedFromItsPrint) {
    const cv::Size size(900, 1200);
    const cv::Mat bent = Apply(TextPage(size, 9), Warp(size, [&](int x, int) { return -Bend(x, size.width); }));
    const std::string source = (dir / "page.png").string(), out = (dir / "out.jpg").string();
    cv::imwrite(source, bent);
    VistrelFlatOptions options;
    options.split = false;
    ASSERT_GE(Vistrel_AutoFlat(source, out, "", options), 0);
    const cv::Mat page = cv::imread(out);
    ASSERT_FALSE(page.empty());
    const LineMeasure in = MeasureTextLines(bent), flat = MeasureTextLines(page);
    EXPECT_GE(flat.lines, in.lines - 1);
    EXPECT_LT(flat.residual, in.residual);

    cv::Mat desk(900, 1200, CV_8UC3);
    cv::randn(desk, cv::Scalar(60, 90, 120), cv::Scalar::all(12));
    const std::string empty = (dir / "desk.png").string();
    cv::imwrite(empty, desk);
    EXPECT_EQ(Vistrel_AutoFlat(empty, (dir / "none.jpg").string(), "", options), -1);
    EXPECT_FALSE(fs::exists(dir / "none.jpg"));
}

// A page filling the frame whose lines sag in the middle, cut by the frame's foot so
// that of its last line only the two ends show: straightened, those ends move below the
// frame. With room beyond the frame the correction shows every row of the photo and the
// room is blank paper; without it the correction moves the ends off the page.
TEST(PageLadder, FrameFillingPageKeepsTheLinesItsCorrectionMovesBeyondTheFrame) {
    const cv::Size flatSize(900, 1300);
    const cv::Mat sagging = Apply(TextPage(flatSize, 11), Warp(flatSize, [&](int x, int) { return -Bend(x, flatSize.width); }));
    const cv::Mat photo = sagging(cv::Rect(0, 0, 900, 1215)).clone();
    const LineMeasure in = MeasureTextLines(photo);
    ASSERT_GT(in.slopeSpreadDeg, 1.0) << "the photo's lines are bent";
    const PageWarp frame = Warp(photo.size(), [](int, int) { return 0.0; });

    // Every column of the photo is shown down to its last row: nothing was moved off.
    auto showsEveryRow = [&](const PageWarp& warp) {
        for (int x = 0; x < warp.size.width; x += 10) {
            double top = 1e9, bottom = -1e9;
            for (int y = 0; y < warp.size.height; ++y) {
                top = std::min(top, double(warp.mapY.at<float>(y, x)));
                bottom = std::max(bottom, double(warp.mapY.at<float>(y, x)));
            }
            if (top > 1 || bottom < photo.rows - 2) return false;
        }
        return true;
    };
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "with room beyond the frame" : "without room");
        const ModelChoice choice = ChoosePageModel(JudgeCopy(photo), {{"frame", frame}}, room);
        ASSERT_TRUE(choice.field.has_value()) << choice.name;
        PageWarp warp = frame;
        ApplyLineField(*choice.field, warp);
        EXPECT_EQ(showsEveryRow(warp), room);
        EXPECT_EQ(warp.size.height > photo.rows, room);
        const cv::Mat page = RemapOntoPaper(photo, warp.mapX, warp.mapY);
        const LineMeasure out = MeasureTextLines(page);
        EXPECT_LT(out.slopeSpreadDeg, 0.3 * in.slopeSpreadDeg);
        if (!room) continue;
        // The room is blank paper: no ink drawn out of the frame's last row.
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        const cv::Mat beyond = warp.mapY > photo.rows;
        double darkest = 0;
        cv::minMaxLoc(grey, &darkest, nullptr, nullptr, nullptr, beyond);
        EXPECT_GT(darkest, 200);
    }
}

// A page lying on a dark desk with the striped edges of its page stack and the coloured
// cover beside its outer edge: the outline stops at the page's own edge, also where the
// edge between stack and page is blurred over a few pixels.
TEST(BookOutline, StackAndCoverBesideThePageAreNoPage) {
    struct Case {
        const char* name;
        cv::Scalar desk, cover;
        int stackWidth;
    };
    const Case cases[] = {
        {"dark desk, red cover, thin stack", {30, 30, 35}, {40, 40, 150}, 10},
        {"wooden desk, blue cover, thick stack", {40, 80, 120}, {120, 60, 20}, 24},
    };
    for (const Case& c : cases) {
        cv::Mat photo(1000, 1300, CV_8UC3, c.desk);
        const cv::Rect cover(180, 70, 960, 860), page(240, 100, 860, 800);
        cv::rectangle(photo, cover, c.cover, cv::FILLED);
        // The stack: thin light and grey layers between the cover's and the page's edge.
        for (int x = page.x - c.stackWidth; x < page.x; ++x)
            cv::line(photo, {x, page.y + 6}, {x, page.y + page.height - 6},
                     (x % 3) ? cv::Scalar(170, 180, 185) : cv::Scalar(110, 115, 120));
        cv::Mat text = TextPage(page.size(), 11);
        text.copyTo(photo(page));
        cv::GaussianBlur(photo, photo, {3, 3}, 0);
        const auto outline = DetectBookOutline(photo, false);
        ASSERT_TRUE(outline.has_value()) << c.name;
        EXPECT_NEAR(outline->top.front().x, page.x, 4) << c.name;
        EXPECT_NEAR(outline->bottom.front().x, page.x, 4) << c.name;
        EXPECT_NEAR(outline->top.back().x, page.x + page.width, 4) << c.name;
    }
}

// A single page photographed with a sliver of the facing page beside it: the book's
// head and foot dip into the fold between them, and the fold is a dark valley. The page
// ends at the fold. A dark picture near a flat page's side is no fold: the page keeps it.
TEST(BookOutline, FacingPageSliverEndsAtTheFold) {
    const int fold = 1000, left = 150, right = 1130;
    auto bump = [&](int x, double width) { return std::exp(-std::pow((x - fold) / width, 2)); };
    struct Case {
        const char* name;
        bool bound;          // head and foot dip into a fold at `fold`
        double expectRight;  // where the page's outline should end
    };
    const Case cases[] = {{"sliver beyond a fold", true, fold}, {"dark picture near the side", false, right}};
    for (const Case& c : cases) {
        cv::Mat photo(1000, 1300, CV_8UC3, cv::Scalar(40, 45, 50));
        const cv::Mat text = TextPage({right - left, 800}, 13);
        for (int x = left; x < right; ++x) {
            const int dip = c.bound ? int(std::lround(30 * bump(x, 60))) : 0;
            for (int y = 100 + dip; y < 900 - dip; ++y) {
                const cv::Vec3b t = text.at<cv::Vec3b>(std::min(799, y - 100), x - left);
                // The fold's shadow, or a picture's dark band with a sharp border.
                const double shade = c.bound ? 1 - 0.5 * bump(x, 22) : (x >= fold - 20 && x < fold + 20 ? 0.35 : 1.0);
                photo.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(t[0] * shade),
                                                      cv::saturate_cast<uchar>(t[1] * shade),
                                                      cv::saturate_cast<uchar>(t[2] * shade));
            }
        }
        cv::GaussianBlur(photo, photo, {3, 3}, 0);
        const auto outline = DetectBookOutline(photo, false);
        ASSERT_TRUE(outline.has_value()) << c.name;
        EXPECT_NEAR(outline->top.front().x, left, 6) << c.name;
        EXPECT_NEAR(outline->top.back().x, c.expectRight, 20) << c.name;
        EXPECT_NEAR(outline->bottom.back().x, c.expectRight, 20) << c.name;
    }
}

// A page with too little print to judge it by (ruled boxes) has nothing to hold a model
// to but the model itself: one whose scale across the page swings back and forth in
// bands follows bumps of a found edge, not a bent sheet, and would smear the page in
// bands; the outline behind it is not trusted by the milder models that reshape the
// page either, and the photo's region is kept. A model whose scale rises smoothly toward
// one side, as a page falling into its gutter does, is a sheet and is kept.
TEST(PageLadder, ModelSwingingInBandsIsNoSheet) {
    const cv::Size size(900, 1200);
    cv::Mat ruled(size, CV_8UC3, cv::Scalar(225, 232, 236));
    for (int x = 40; x < size.width; x += 90) cv::line(ruled, {x, 40}, {x, size.height - 40}, cv::Scalar(40, 40, 40), 3);
    for (int y = 40; y < size.height; y += 90) cv::line(ruled, {40, y}, {size.width - 40, y}, cv::Scalar(40, 40, 40), 3);
    // Maps whose column x reads the photo's column at(x), on every row.
    auto columns = [&](auto at) {
        PageWarp w{size, cv::Mat(size, CV_32F), cv::Mat(size, CV_32F)};
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                w.mapX.at<float>(y, x) = float(at(double(x)));
                w.mapY.at<float>(y, x) = float(y);
            }
        return w;
    };
    const double W = size.width;
    // d at / dx falls to a half in two bands: the page is blown up twice over there.
    auto band = [&](double x, double centre) { return 0.5 * 45 * std::sqrt(CV_PI) * std::erf((x - centre) / 45); };
    const PageWarp bands = columns([&](double x) { return x - 0.5 * (band(x, 0.3 * W) + band(x, 0.7 * W)); });
    // d at / dx falls smoothly to a half at the right edge.
    const PageWarp fold = columns([&](double x) { return x - 0.5 * W * std::pow(x / W, 4) / 4; });
    const PageWarp identity = columns([](double x) { return x; });
    const PageWarp shifted = columns([](double x) { return x + 4; });
    ModelChoice choice;
    Chosen(ruled, {{"bands", bands}, {"sheet", shifted}, {"crop", identity}}, choice);
    EXPECT_EQ(choice.name, "crop");
    Chosen(ruled, {{"fold", fold}, {"sheet", shifted}, {"crop", identity}}, choice);
    EXPECT_EQ(choice.name, "fold");
}

namespace {

// Boxes the size of letters along a zigzag from `from` to `to` (x) about row `y`: a
// piece the line measure follows as a line far from straight, as it follows a seal.
void DrawZigzag(cv::Mat& page, int from, int to, int y) {
    for (int x = from, i = 0; x < to; x += 16, ++i) {
        const int dy = (i / 4) % 2 ? 10 : -10;
        cv::rectangle(page, cv::Rect(x, y - 18 + dy, 11, 18), cv::Scalar(40, 40, 50), 3);
    }
}

}  // namespace

// The page written (cleaned up) can show a piece of print the photo's measure does not
// find there: a faint seal the clean-up brings out. A piece one of the two measures alone
// follows says nothing of how straight the page came out and is left out of the written
// page's comparison, as many as the line count's noise allows; the same zigzag drawn over
// a line of print is that line garbled, and so are pieces beyond the allowance.
TEST(PageLadder, PieceOfPrintOnlyTheWrittenPageShowsIsLeftOutOfItsCheck) {
    const cv::Size size(900, 1200);
    // Lines of print in the left part of the page, the right part blank.
    cv::Mat photo(size, CV_8UC3, cv::Scalar(220, 232, 238));
    int lines = 0;
    for (int y = 60; y < size.height - 40; y += kPitch, ++lines)
        for (int x = 50, i = 0; x < 520; x += 16, ++i)
            if (i % 6 != 5) cv::rectangle(photo, cv::Rect(x, y - 18, 11, 18), cv::Scalar(40, 40, 50), 3);
    const PageWarp shifted = Warp(size, [](int, int) { return 2.0; });
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    struct Case {
        const char* name;
        std::vector<int> rows;  // rows about which the clean-up brings out a zigzag
        bool overPrint;         // drawn over a line of print (which it replaces) or in the blank part
        const char* expected;
    };
    const Case cases[] = {
        {"nothing brought out", {}, false, "shifted"},
        {"one piece in the blank part", {500}, false, "shifted"},
        {"pieces beyond the line count's noise", {300, 500, 700}, false, "crop"},
        {"a line of print garbled", {540}, true, "crop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat page = Apply(photo, shifted);
        cv::Mat cleaned = page.clone();
        for (int y : c.rows) {
            if (c.overPrint) cleaned(cv::Rect(40, y - 30, 500, 40)).setTo(cv::Scalar(220, 232, 238));
            DrawZigzag(cleaned, c.overPrint ? 50 : 600, c.overPrint ? 520 : 860, y);
        }
        // The zigzags are print for the measure, and far from straight.
        LineMeasureOptions detail;
        detail.keepDetail = true;
        const LineMeasure written = MeasureTextLines(cleaned, detail), in = MeasureTextLines(photo);
        ASSERT_GE(in.lines, lines - 1);
        if (!c.rows.empty()) {
            ASSERT_GT(written.residual, in.residual + 0.01) << "the zigzags make the written page measure less straight";
        }
        // The writer brings the zigzags out on the stronger model's page only.
        auto write = [&](const PageWarp& warp, bool) { return warp.mapY.at<float>(0, 0) == 2.0f ? cleaned : photo.clone(); };
        PageWarp chosen;
        const std::optional<ModelChoice> choice = ClimbDownLadder(
            JudgeCopy(photo), {"shifted", "crop"},
            [&](size_t i, double s) {
                const PageWarp& w = i == 0 ? shifted : identity;
                PageWarp small{cv::Size(int(std::lround(size.width * s)), int(std::lround(size.height * s))), {}, {}};
                cv::resize(w.mapX, small.mapX, small.size);
                cv::resize(w.mapY, small.mapY, small.size);
                return std::optional<PageWarp>(small);
            },
            1.0, chosen, false, write);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->name, c.expected);
    }
}

// The ladder holds a page judged on its small copy to the photo's lines of print, or else
// to the rows of print they make up: a photo whose lines break at a wide gap into two
// pieces each, and a page that closes the gap so that every line is one piece, keeps
// every row. Such a page is then held to the photo's lines as written, at full size,
// where a line lost is print lost. A page that skips rows of print the photo shows there
// loses them on the copy already.
TEST(PageLadder, PageKeepingTheRowsOfAPhotosBrokenLinesOnTheCopyIsHeldToItsLinesAsWritten) {
    const cv::Size size(900, 1200);
    constexpr int kGapFrom = 400, kGapTo = 480, kClosed = kGapTo - kGapFrom - 16;
    cv::Mat photo(size, CV_8UC3, cv::Scalar(220, 232, 238));
    for (int y = 60; y < size.height - 40; y += kPitch)
        for (int x = 50, i = 0; x < size.width - 60; x += 16, ++i)
            if (i % 6 != 5 && (x < kGapFrom || x > kGapTo))
                cv::rectangle(photo, cv::Rect(x, y - 18, 11, 18), cv::Scalar(40, 40, 50), 3);
    // Columns past the gap taken from further right, the gap as wide as a space; and rows
    // from `skipFrom` on taken `skipped` lines of print further down.
    auto closing = [&](int skipFrom, int skipped) {
        const cv::Size out(size.width - kClosed, size.height - skipped * kPitch);
        PageWarp w{out, cv::Mat(out, CV_32F), cv::Mat(out, CV_32F)};
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                w.mapX.at<float>(y, x) = float(x < kGapFrom ? x : x + kClosed);
                w.mapY.at<float>(y, x) = float(y < skipFrom ? y : y + skipped * kPitch);
            }
        return w;
    };
    LineMeasureOptions detail;
    detail.keepDetail = true;
    const LineMeasure in = MeasureTextLines(photo, detail), closed = MeasureTextLines(Apply(photo, closing(0, 0)), detail);
    ASSERT_GE(in.lines, 2 * RowsOfPrint(in) - 2) << "the photo's lines are measured in two pieces";
    ASSERT_LE(closed.lines, RowsOfPrint(in) + 1) << "the page's lines are whole";
    const PageWarp identity = Warp(size, [](int, int) { return 0.0; });
    const SmallPhoto copy = JudgeCopy(photo);
    ASSERT_LT(copy.scale, 1.0) << "the photo is judged on a shrunk copy";
    // The same copy without the photo itself: the ladder as it judges on the copy alone.
    SmallPhoto copyAlone = copy;
    copyAlone.whole.release();
    struct Case {
        const char* name;
        PageWarp strong;
        const char* onCopy;    // chosen judging on the copy alone
        const char* expected;  // chosen with the page held as written
    };
    const Case cases[] = {
        {"every row kept, the lines joined", closing(0, 0), "strong", "crop"},
        {"four rows skipped", closing(600, 4), "crop", "crop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PageModel> models{{"strong", c.strong}, {"crop", identity}};
        EXPECT_EQ(ChoosePageModel(copyAlone, models).name, c.onCopy);
        ModelChoice choice;
        Chosen(photo, models, choice);
        EXPECT_EQ(choice.name, c.expected);
    }
}
