#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "imaging/engine/vistrel.h"
#include "synthetic_page.h"

namespace {

const cv::Mat& Photo() {
    static const cv::Mat photo = qm::engine::testing::MakeSyntheticPage(400, 500, 5).image;
    return photo;
}

double MeanSaturation(const cv::Mat& bgr) {
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    return cv::mean(hsv)[1];
}

double Contrast(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, dev;
    cv::meanStdDev(grey, mean, dev);
    return dev[0];
}

double Sharpness(const cv::Mat& bgr) {
    cv::Mat grey, lap;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, lap, CV_32F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev);
    return dev[0];
}

}  // namespace

TEST(Tone, ZeroStepsLeaveTheImageUnchanged) {
    cv::Mat image = Photo().clone();
    ASSERT_EQ(Vistrel_SaturaionContrastSharpen2(image, 0, 0, 0), 0);
    EXPECT_EQ(cv::norm(image, Photo(), cv::NORM_INF), 0.0);
}

TEST(Tone, EachStepIsVisibleAndMonotonic) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&, int)> apply;
        std::function<double(const cv::Mat&)> measure;
    };
    const Case cases[] = {
        {"saturation", [](cv::Mat& m, int s) { Vistrel_SaturaionContrastSharpen2(m, s, 0, 0); }, MeanSaturation},
        {"contrast", [](cv::Mat& m, int s) { Vistrel_SaturaionContrastSharpen2(m, 0, s, 0); }, Contrast},
        {"sharpness", [](cv::Mat& m, int s) { Vistrel_SaturaionContrastSharpen2(m, 0, 0, s); }, Sharpness},
    };
    for (const auto& c : cases) {
        double previous = -1;
        for (int step = -3; step <= 3; ++step) {
            cv::Mat image = Photo().clone();
            c.apply(image, step);
            const double figure = c.measure(image);
            // Visible: at least 2 % more per step than the step below.
            if (previous >= 0) {
                EXPECT_GT(figure, previous * 1.02) << c.name << " step " << step;
            }
            previous = figure;
        }
    }
}

TEST(Tone, OutOfRangeIsClampedAndEmptyRefused) {
    cv::Mat a = Photo().clone(), b = Photo().clone();
    Vistrel_SaturaionContrastSharpen2(a, 9, -9, 9);
    Vistrel_SaturaionContrastSharpen2(b, 3, -3, 3);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
    cv::Mat empty;
    EXPECT_EQ(Vistrel_SaturaionContrastSharpen2(empty, 1, 1, 1), -1);
}

TEST(Tone, EachStepMatchesItsFormulaOnTheWholePicture) {
    // The steps work in place (sharpness band by band); the result must be the formula's
    // on the whole picture, with no seam between bands. 500 rows: several bands.
    const cv::Mat photo = Photo();
    for (int step : {-3, -1, 2, 3}) {
        cv::Mat sharpened = photo.clone();
        ASSERT_EQ(Vistrel_SaturaionContrastSharpen2(sharpened, 0, 0, step), 0);
        cv::Mat blurred;
        cv::GaussianBlur(photo, blurred, {0, 0}, 1.5);
        const double amount = step > 0 ? 0.6 * step : 0.3 * step;
        cv::Mat expected;
        cv::addWeighted(photo, 1.0 + amount, blurred, -amount, 0.0, expected);
        EXPECT_LE(cv::norm(sharpened, expected, cv::NORM_INF), 2.0 * (1.0 + std::abs(amount))) << "sharpness " << step;

        cv::Mat contrasted = photo.clone();
        ASSERT_EQ(Vistrel_SaturaionContrastSharpen2(contrasted, 0, step, 0), 0);
        const double gain = step > 0 ? 1.0 + 0.2 * step : 1.0 + 0.15 * step;
        photo.convertTo(expected, -1, gain, 128.0 * (1.0 - gain));
        EXPECT_LE(cv::norm(contrasted, expected, cv::NORM_INF), 1.0) << "contrast " << step;

        cv::Mat saturated = photo.clone();
        ASSERT_EQ(Vistrel_SaturaionContrastSharpen2(saturated, step, 0, 0), 0);
        cv::Mat grey, grey3;
        cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
        const double satGain = 1.0 + 0.3 * step;
        cv::addWeighted(photo, satGain, grey3, 1.0 - satGain, 0.0, expected);
        EXPECT_LE(cv::norm(saturated, expected, cv::NORM_INF), 2.0) << "saturation " << step;
    }
}

TEST(Tone, AllThreeTogetherEqualTheStepsOneAfterAnother) {
    // The steps share one sweep down the page; the sharpening must see rows that were
    // already saturated and contrasted, also across band borders.
    // Vivid colours too: raised saturation clips them, which a lowered contrast must not
    // see through.
    cv::Mat photo = Photo().clone();
    photo(cv::Rect(0, 0, photo.cols / 2, 40)).setTo(cv::Scalar(250, 30, 20));
    photo(cv::Rect(photo.cols / 2, 0, photo.cols / 2, 40)).setTo(cv::Scalar(10, 240, 200));
    for (const auto& [saturation, contrast, sharpness] :
         {std::tuple{2, 3, 1}, {-3, -2, -1}, {1, -3, 3}, {3, -3, 0}, {-2, 2, 0}, {0, -1, 2}}) {
        cv::Mat together = photo.clone();
        ASSERT_EQ(Vistrel_SaturaionContrastSharpen2(together, saturation, contrast, sharpness), 0);
        cv::Mat apart = photo.clone();
        Vistrel_SaturaionContrastSharpen2(apart, saturation, 0, 0);
        Vistrel_SaturaionContrastSharpen2(apart, 0, contrast, 0);
        Vistrel_SaturaionContrastSharpen2(apart, 0, 0, sharpness);
        // One rounding instead of two where the steps share a blend: at most one level,
        // which the sharpening may raise by its own gain.
        const double amount = sharpness > 0 ? 0.6 * sharpness : 0.3 * -sharpness;
        EXPECT_LE(cv::norm(together, apart, cv::NORM_INF), 1.0 + std::ceil(2.0 * amount)) << saturation << " " << contrast << " " << sharpness;
    }
}
