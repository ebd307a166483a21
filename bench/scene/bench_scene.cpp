// Speed of the scene renderer. Prints "figure:" lines:
//   animation_fps_1080p       frames per second of the page-turn animation at 1920 × 1080
//                             on one core, over a minute of animation (turns included)
//   animation_worst_frame_ms  the slowest of those frames (a new spread being rendered)
//   book_still_4608_s         seconds for one varied book scene at 4608 × 3456 (both cores)
//   book_still_ratio_vs_remap that time over one plain cv::remap of a 4608 × 3456 picture
//   desk_1080p_s              seconds for a desk scene with nine documents at 1920 × 1080
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

}  // namespace

int main() {
    using namespace qm::scene;
    if (!ensureGuiApplication()) return 1;

    {
        cv::setNumThreads(1);
        qm::scene::AnimationParams params;
        params.seed = 3;
        params.hands = true;
        BookAnimation animation(params);
        const cv::Size size(1920, 1080);
        const int frames = 15 * 60;
        double worst = 0;
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            animation.setLaserLine((i / 90) % 2 == 1);
            const cv::Mat frame = animation.frameAt(i / 15.0, size);
            worst = std::max(worst, secondsSince(t0));
            if (frame.empty()) return 1;
        }
        const double elapsed = secondsSince(start);
        figure("animation_fps_1080p", frames / elapsed, "fps");
        figure("animation_worst_frame_ms", worst * 1000, "ms");
        cv::setNumThreads(-1);
    }
    {
        const int scenes = 3;
        double total = 0;
        for (int i = 0; i < scenes; ++i) {
            const auto start = Clock::now();
            const BookScene scene = renderBookScene(BookSceneParams::varied(100 + static_cast<std::uint64_t>(i)));
            total += secondsSince(start);
        }
        const double perScene = total / scenes;
        cv::Mat source(3456, 4608, CV_8UC3, cv::Scalar(200, 200, 200)), out;
        cv::Mat map(source.size(), CV_32FC2);
        for (int y = 0; y < map.rows; ++y)
            for (int x = 0; x < map.cols; ++x) map.at<cv::Vec2f>(y, x) = cv::Vec2f(x * 0.97f + 10, y * 0.98f + 5);
        const auto start = Clock::now();
        cv::remap(source, out, map, cv::noArray(), cv::INTER_LINEAR);
        const double remap = secondsSince(start);
        figure("book_still_4608_s", perScene, "s");
        figure("book_still_ratio_vs_remap", perScene / remap, "x");
    }
    {
        DeskSceneParams params;
        params.documentCount = 9;
        const auto start = Clock::now();
        const DeskScene scene = renderDeskScene(params);
        figure("desk_1080p_s", secondsSince(start), "s");
    }
    return 0;
}
