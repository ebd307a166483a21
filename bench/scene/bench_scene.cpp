// Speed of the scene renderer. Prints "figure:" lines:
//   animation_fps_1080p       frames per second of the page-turn animation at 1920 × 1080
//                             on one core, over a minute of animation (turns included)
//   animation_first_frame_ms  the first frame (renders the first spread)
//   animation_worst_frame_ms  the slowest frame after it (spreads are rendered ahead)
//   book_still_4608_s         seconds for one varied book scene at 4608 × 3456 (both cores)
//   book_still_ratio_vs_remap that time over one plain cv::remap of a 4608 × 3456 picture
//   desk_1080p_s              seconds for a desk scene with nine documents at 1920 × 1080
//   grid_render_error_mean_px where the rendered grid crossings of a thick book at
//   grid_render_error_max_px  4608 × 3456 lie, against the ground-truth mapping (pixels);
//                             measured as the centroid of each inner crossing, which is
//                             biased where the fold squeezes one neighbouring cell
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/scene/scene.h"
#include "core/base/memory_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

// Finds the grid crossing near `guess` as the centroid of darkness in a window that is
// moved onto the centroid a few times (the cross is symmetric about its centre).
cv::Point2d crossingNear(const cv::Mat& grey, cv::Point2d guess, double radius, double paper) {
    cv::Point2d centre = guess;
    for (int iteration = 0; iteration < 8; ++iteration) {
        double sum = 0, sx = 0, sy = 0;
        const int r = static_cast<int>(radius);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int x = static_cast<int>(std::lround(centre.x)) + dx, y = static_cast<int>(std::lround(centre.y)) + dy;
                if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows) continue;
                const double w = std::max(0.0, paper - grey.at<uchar>(y, x));
                sum += w;
                sx += w * x;
                sy += w * y;
            }
        if (sum <= 0) break;
        centre = {sx / sum, sy / sum};
    }
    return centre;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

}  // namespace

int main() {
    qm::KeepImageBuffersForReuse();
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
            if (i == 0)
                figure("animation_first_frame_ms", secondsSince(t0) * 1000, "ms");
            else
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
        BookSceneParams params;
        params.seed = 8;
        params.leftKind = params.rightKind = PageKind::Grid;
        params.shape.crownHeightMm = 40;
        params.shape.riseMm = 11;
        params.camera.bookRotationDeg = 7;
        params.camera.tiltXDeg = 3;
        params.noise = 0;
        const BookScene scene = renderBookScene(params);
        cv::Mat grey;
        cv::cvtColor(scene.image, grey, cv::COLOR_BGR2GRAY);
        double total = 0, worst = 0;
        int count = 0;
        for (std::size_t i = 0; i < scene.pages.size(); ++i) {
            const FlatPage& flat = scene.pages[i].flat;
            const float half = static_cast<float>(flat.gridSpacingPx / 2);
            for (int k = 0; k < static_cast<int>(flat.gridPoints.size()); ++k) {
                // Only inner crossings: at the grid's border the cross is one-sided.
                const int column = k % flat.gridCount.width, row = k / flat.gridCount.width;
                if (column == 0 || row == 0 || column + 1 == flat.gridCount.width || row + 1 == flat.gridCount.height) continue;
                const cv::Point2f point = flat.gridPoints[static_cast<std::size_t>(k)];
                const cv::Point2f truth = scene.flatToCamera(i, point);
                const cv::Point2f cell = scene.flatToCamera(i, point + cv::Point2f(half, half));
                const double radius = std::min(cv::norm(cell - truth) * 0.5, 12.0);
                if (radius < 4) continue;  // squeezed into the fold: too small to measure
                if (truth.x < 20 || truth.y < 20 || truth.x > grey.cols - 20 || truth.y > grey.rows - 20) continue;
                const double paper = grey.at<uchar>(cvRound(cell.y), cvRound(cell.x));
                const double error = cv::norm(crossingNear(grey, truth, radius, paper) - cv::Point2d(truth));
                total += error;
                worst = std::max(worst, error);
                ++count;
            }
        }
        figure("grid_render_error_mean_px", total / std::max(count, 1), "px");
        figure("grid_render_error_max_px", worst, "px");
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
