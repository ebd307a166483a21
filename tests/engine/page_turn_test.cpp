#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/page_turn.h"
#include "imaging/engine/vistrel.h"

using qm::engine::PageTurnDetector;

namespace {

// A page as the preview shows it: lines of word blobs on paper, on a dark desk. The
// line pitch is the same on every page (as in a real book); words, line ends and
// paragraph breaks differ with the seed.
cv::Mat PreviewPage(unsigned seed) {
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(40, 45, 50));
    const cv::Rect page(170, 40, 300, 400);
    frame(page).setTo(cv::Scalar(215, 228, 235));
    cv::RNG rng(seed);
    for (int y = page.y + 25; y < page.br().y - 25; y += 9) {
        if (rng.uniform(0, 8) == 0) continue;  // paragraph break
        int x = page.x + 20 + (rng.uniform(0, 5) == 0 ? 12 : 0);
        const int end = page.br().x - 20 - (rng.uniform(0, 4) == 0 ? rng.uniform(20, 150) : 0);
        while (x < end) {
            const int w = std::min(rng.uniform(6, 30), end - x);
            cv::rectangle(frame, cv::Rect(x, y, w, 4), cv::Scalar(70, 70, 75), cv::FILLED);
            x += w + rng.uniform(3, 6);
        }
    }
    return frame;
}

cv::Mat Noisy(const cv::Mat& frame, cv::RNG& rng, double gain = 1.0) {
    cv::Mat noise(frame.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
    cv::Mat f16;
    frame.convertTo(f16, CV_16SC3, gain);
    cv::Mat out;
    cv::Mat sum = f16 + noise;
    sum.convertTo(out, CV_8UC3);
    return out;
}

// A sheet (and the hand that turns it) sweeping over the frame.
std::vector<cv::Mat> TurnFrames(const cv::Mat& from, const cv::Mat& to) {
    std::vector<cv::Mat> frames;
    for (int step = 1; step <= 4; ++step) {
        cv::Mat f = step < 3 ? from.clone() : to.clone();
        const int x = 170 + step * 60;
        cv::rectangle(f, cv::Rect(x, 30, 90, 420), cv::Scalar(190, 200, 210), cv::FILLED);
        cv::circle(f, {x + 45, 450}, 40, cv::Scalar(120, 150, 200), cv::FILLED);
        frames.push_back(f);
    }
    return frames;
}

struct FeedResult {
    int captures = 0;
    int movedFrames = 0;
};

FeedResult Feed(PageTurnDetector& detector, const std::vector<cv::Mat>& frames) {
    FeedResult run;
    for (const auto& frame : frames) {
        const auto step = detector.Feed(frame);
        run.captures += step.capture;
        run.movedFrames += step.moved;
    }
    return run;
}

}  // namespace

TEST(PageTurn, EachTurnGivesOneCapture) {
    cv::RNG rng(7);
    for (int turns : {1, 3, 6}) {
        PageTurnDetector detector;
        std::vector<cv::Mat> frames;
        cv::Mat page = PreviewPage(100);
        for (int i = 0; i < 6; ++i) frames.push_back(Noisy(page, rng));
        for (int t = 1; t <= turns; ++t) {
            cv::Mat next = PreviewPage(100 + t);
            for (auto& f : TurnFrames(page, next)) frames.push_back(Noisy(f, rng));
            // The new page rests for a long while: still one capture.
            for (int i = 0; i < 15; ++i) frames.push_back(Noisy(next, rng));
            page = next;
        }
        const FeedResult run = Feed(detector, frames);
        EXPECT_EQ(run.captures, turns);
        EXPECT_GE(run.movedFrames, turns * 3);
    }
}

TEST(PageTurn, NoiseLightDriftAndAHandWithoutTurnGiveNoCapture) {
    cv::RNG rng(11);
    const cv::Mat page = PreviewPage(200);
    PageTurnDetector detector;
    std::vector<cv::Mat> frames;
    // Light slowly dims by 30 % and comes back, with camera noise.
    for (int i = 0; i < 60; ++i) frames.push_back(Noisy(page, rng, 1.0 - 0.3 * std::sin(i * CV_PI / 60)));
    // A hand passes over the page, which is not turned.
    for (int i = 0; i < 3; ++i) {
        cv::Mat f = page.clone();
        cv::circle(f, {250 + 60 * i, 300}, 60, cv::Scalar(120, 150, 200), cv::FILLED);
        frames.push_back(Noisy(f, rng));
    }
    for (int i = 0; i < 10; ++i) frames.push_back(Noisy(page, rng));
    const FeedResult run = Feed(detector, frames);
    EXPECT_EQ(run.captures, 0);
    EXPECT_GE(run.movedFrames, 2);
}

TEST(PageTurn, EngineCallReportsMotionAndResetForgetsTheRestingPage) {
    cv::RNG rng(3);
    unsigned char moved = 9;
    float difference = -1;
    Vistrel_AutoPage(nullptr, &moved, &difference, 1);
    EXPECT_EQ(moved, 0);
    const cv::Mat a = PreviewPage(300), b = PreviewPage(301);
    int captures = 0;
    for (int i = 0; i < 5; ++i) captures += Vistrel_AutoPage(&a, &moved, &difference, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_LT(difference, PageTurnDetector::kMotionLevel);
    bool sawMotion = false;
    for (auto& f : TurnFrames(a, b)) {
        const cv::Mat frame = Noisy(f, rng);
        captures += Vistrel_AutoPage(&frame, &moved, &difference, 0);
        sawMotion = sawMotion || (moved && difference > PageTurnDetector::kMotionLevel);
    }
    EXPECT_TRUE(sawMotion);
    for (int i = 0; i < 5; ++i) captures += Vistrel_AutoPage(&b, &moved, &difference, 0);
    EXPECT_EQ(captures, 1);

    // After a reset the page lying there is the new starting point, not a turn.
    Vistrel_AutoPage(nullptr, &moved, &difference, 1);
    for (int i = 0; i < 5; ++i) captures += Vistrel_AutoPage(&a, &moved, &difference, 0);
    EXPECT_EQ(captures, 1);
}
