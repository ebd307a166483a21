/*
 * Checks the page colour conversions against a synthetic page whose masks mark where paper, ink,
 * seal and picture lie. Several tests convert the shared page, turn the result into a per-pixel
 * condition and demand that a minimum share of one mask meets it, so a few stray pixels do no
 * harm. Others compare pixel counts across rising strengths, or cover refused sources, other
 * channel counts and in-place use. Conversions answer 0 on success and -1 for a refused source.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/vistrel.h"
#include "synthetic_page.h"

using qm::engine::testing::MakeSyntheticPage;
using qm::engine::testing::SyntheticPage;

namespace {

// Both arguments are 0/255 masks of equal size, so the AND keeps the mask's pixels that meet the
// condition: 950 of 1000 give 0.95. An empty mask gives 0/0, a NaN, which fails every EXPECT_GE.
double Share(const cv::Mat& condition, const cv::Mat& mask) {
    return cv::countNonZero(condition & mask) / static_cast<double>(cv::countNonZero(mask));
}

// Built on the first call and then shared, so a test that writes to the image must clone it first.
const SyntheticPage& Page() {
    static const SyntheticPage page = MakeSyntheticPage();
    return page;
}

cv::Mat IsRed(const cv::Mat& bgr) {
    std::vector<cv::Mat> ch;
    cv::split(bgr, ch);
    cv::Mat r16, g16, b16;
    // OpenCV stores the channels as blue, green, red. Signed 16 bits keep negative differences:
    // red 40 less green 90 stays -50. A pixel with red 200, green 50 and blue 60 passes with 150
    // and 140; a lead of exactly 60 does not.
    ch[2].convertTo(r16, CV_16S);
    ch[1].convertTo(g16, CV_16S);
    ch[0].convertTo(b16, CV_16S);
    return (r16 - g16 > 60) & (r16 - b16 > 60);
}

}  // namespace

TEST(BlackAndWhite, WhitePaperUnderUnevenLightAndBlackPrint) {
    cv::Mat bw;
    ASSERT_EQ(Vistrel_bw(Page().image, bw, 35), 0);
    ASSERT_EQ(bw.type(), CV_8UC1);
    ASSERT_EQ(bw.size(), Page().image.size());
    EXPECT_GE(Share(bw == 255, Page().paperMask), 0.995);
    // Print of every size, the small print and the hairline included, comes out black.
    EXPECT_GE(Share(bw == 0, Page().inkMask), 0.9);
}

TEST(BlackAndWhite, ThresholdDarkensMonotonically) {
    int previousBlack = -1;
    for (int threshold : {1, 20, 35, 51, 75, 101}) {
        cv::Mat bw;
        ASSERT_EQ(Vistrel_bw(Page().image, bw, threshold), 0);
        const int black = cv::countNonZero(bw == 0);
        EXPECT_GE(black, previousBlack) << "threshold " << threshold;
        previousBlack = black;
    }
    cv::Mat light, dark;
    Vistrel_bw(Page().image, light, 1);
    Vistrel_bw(Page().image, dark, 101);
    // Equal counts satisfy the loop above, so this makes sure that the threshold has a real
    // effect.
    EXPECT_GT(cv::countNonZero(dark == 0), cv::countNonZero(light == 0) * 1.2);
}

TEST(BlackAndWhite, BlankPageWithShadowStaysWhite) {
    // The blank-page check counts black pixels of Vistrel_bw at 35.
    SyntheticPage blank = MakeSyntheticPage(600, 800, 3);
    cv::Mat paperOnly = blank.image.clone();
    const cv::Scalar paper = cv::mean(blank.image, blank.paperMask);
    // Everything outside the paper mask is painted in the mean paper colour, which removes the
    // print but leaves the shading of the paper itself.
    paperOnly.setTo(paper, ~blank.paperMask);
    cv::Mat bw;
    ASSERT_EQ(Vistrel_bw(paperOnly, bw, 35), 0);
    // On 480000 pixels, fewer than 480 may be dark.
    EXPECT_LT(cv::countNonZero(bw < 128), bw.total() * 0.001);
}

TEST(WhitePaperSeal, PaperWhitePrintBlackSealRed) {
    cv::Mat out;
    ASSERT_EQ(Vistrel_bzyz(Page().image, out), 0);
    ASSERT_EQ(out.type(), CV_8UC3);
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GE(Share(grey > 250, Page().paperMask), 0.995);
    EXPECT_GE(Share(grey < 60, Page().inkMask), 0.9);
    EXPECT_GE(Share(IsRed(out), Page().sealMask), 0.95);
}

TEST(BackgroundRemoval, PaperWhiteColoursKept) {
    cv::Mat out;
    ASSERT_EQ(Vistrel_DelBackground(Page().image, out), 0);
    ASSERT_EQ(out.type(), CV_8UC3);
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GE(Share(grey >= 250, Page().paperMask), 0.98);
    EXPECT_GE(Share(grey < 100, Page().inkMask), 0.9);
    EXPECT_GE(Share(IsRed(out), Page().sealMask), 0.95);
    // The green picture stays green (not whitened, not grey).
    const cv::Scalar picture = cv::mean(out, Page().pictureMask);
    EXPECT_GT(picture[1], picture[0] + 50);
    EXPECT_GT(picture[1], picture[2] + 50);
    // White would have all channels at 255, so the upper limit rules out a whitened picture.
    EXPECT_LT(picture[1], 240);
}

TEST(BackgroundRemoval, StrongerValueWhitensMore) {
    int previousWhite = -1;
    for (int value : {1, 30, 60, 100}) {
        cv::Mat out, grey;
        ASSERT_EQ(Vistrel_Threshold_DelBack(Page().image, out, value), 0);
        cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
        const int white = cv::countNonZero(grey == 255);
        // Unlike the black and white test, each step must add pure white pixels; an equal count
        // fails.
        EXPECT_GT(white, previousWhite) << "value " << value;
        previousWhite = white;
    }
}

TEST(ColourModes, BadSourceIsRefusedAndTargetKept) {
    const cv::Mat sources[] = {cv::Mat(), cv::Mat(10, 10, CV_32FC3, cv::Scalar::all(0)),
                               cv::Mat(10, 10, CV_8UC2, cv::Scalar::all(0))};
    for (const cv::Mat& source : sources) {
        // One target goes through all four calls, so the 7 must survive every refusal.
        cv::Mat target(2, 2, CV_8U, cv::Scalar(7));
        EXPECT_EQ(Vistrel_bw(source, target, 35), -1);
        EXPECT_EQ(Vistrel_bzyz(source, target), -1);
        EXPECT_EQ(Vistrel_DelBackground(source, target), -1);
        EXPECT_EQ(Vistrel_Threshold_DelBack(source, target, 50), -1);
        EXPECT_EQ(target.at<uchar>(0, 0), 7);
    }
}

TEST(ColourModes, GreyAndFourChannelSourcesWork) {
    cv::Mat grey, bgra, out;
    cv::cvtColor(Page().image, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(Page().image, bgra, cv::COLOR_BGR2BGRA);
    for (const cv::Mat& source : {grey, bgra}) {
        ASSERT_EQ(Vistrel_bw(source, out, 35), 0);
        EXPECT_GE(Share(out == 255, Page().paperMask), 0.99);
        ASSERT_EQ(Vistrel_DelBackground(source, out), 0);
        // A grey source still gives a three-channel result.
        EXPECT_EQ(out.type(), CV_8UC3);
    }
}

TEST(ColourModes, TargetMayBeTheSource) {
    cv::Mat image = Page().image.clone();
    ASSERT_EQ(Vistrel_bw(image, image, 35), 0);
    EXPECT_EQ(image.type(), CV_8UC1);
    EXPECT_GE(Share(image == 255, Page().paperMask), 0.99);
}
