#include "imaging/scene/book_animation.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/camera_effects.h"

namespace qm::scene {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kNoiseFrames = 4;

double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A resting spread at one frame size: the picture without per-frame noise, and the
// model needed to draw a page turning over it.
struct RestingFrame {
    cv::Mat image;
    BookGeometry geometry;
    std::vector<cv::Point2f> laser;
    cv::Scalar paper;
};

using FrameKey = std::tuple<int, int, int, bool>;  // spread, width, height, hands

}  // namespace

struct BookAnimation::Cache {
    // Only the spread on show and the next one are kept; the next one is rendered on a
    // worker while the book rests, so the turn does not stall the frames.
    std::map<FrameKey, RestingFrame> resting;
    std::map<FrameKey, std::future<RestingFrame>> pending;
    std::map<std::pair<int, int>, std::vector<cv::Mat>> noise;   // per size
    std::map<std::pair<int, int>, cv::Mat> leftOfFold;           // per size: 255 left of the fold
    long frameCounter = 0;
};

BookAnimation::BookAnimation(AnimationParams params)
    : params_(std::move(params)), laser_(params_.laserLine), hands_(params_.hands), cache_(std::make_unique<Cache>()) {
    params_.restSeconds = std::max(params_.restSeconds, 0.1);
    params_.turnSeconds = std::max(params_.turnSeconds, 0.1);
}

// The spreads still drawn ahead in the background are not wanted any more.
BookAnimation::~BookAnimation() { closing_.store(true); }

AnimationPhase BookAnimation::phaseAt(double seconds) const {
    const double cycle = params_.restSeconds + params_.turnSeconds;
    const double t = std::max(seconds, 0.0);
    const double k = std::floor(t / cycle);
    const double within = t - k * cycle;
    AnimationPhase phase;
    phase.spread = static_cast<int>(k);
    if (within >= params_.restSeconds) {
        phase.turning = true;
        phase.progress = (within - params_.restSeconds) / params_.turnSeconds;
    }
    return phase;
}

int BookAnimation::turnsStartedBy(double seconds) const {
    const AnimationPhase phase = phaseAt(seconds);
    return phase.spread + (phase.turning ? 1 : 0);
}

int BookAnimation::turnsCompletedBy(double seconds) const { return phaseAt(seconds).spread; }

namespace {

RestingFrame renderResting(const AnimationParams& params, int spread, cv::Size size, bool hands,
                           const std::atomic<bool>* stop) {
    BookSceneParams p = params.scene;
    p.cancel = stop;
    p.outputSize = size;
    // The book, desk and camera stay; the page numbers, and with them the print, move on.
    p.seed = params.seed;
    p.firstPageNumber = params.scene.firstPageNumber + 2 * spread;
    p.fingers = hands;
    p.laserLine = false;
    BookScene scene = renderBookScene(p);
    RestingFrame frame;
    frame.image = std::move(scene.image);
    frame.geometry = scene.geometry;
    frame.laser = laserLineOf(scene.geometry, params.scene.laserPosition);
    const cv::Mat& page = scene.pages.back().flat.image;
    frame.paper = cv::mean(page(cv::Rect(0, 0, page.cols, std::max(1, page.rows / 40))));
    return frame;
}

// The turning page: the right page's surface rotated about the fold towards the left,
// the part near the fold leading and the free edge lagging behind, drawn as shaded
// strips with the rows of print suggested by grey lines.
void drawTurningPage(cv::Mat& image, const RestingFrame& frame, double progress, bool hand) {
    const BookGeometry& g = frame.geometry;
    if (!g.hasSide(PageSide::Right)) return;
    const double width = g.pageWidthMm();
    const double top = g.pageTopMm(PageSide::Right), bottom = top + g.pageHeightMm(PageSide::Right);
    const double fold = g.heightAt(0);
    const int strips = 28;
    const double lag = 0.6;
    const double p = ease(progress);
    std::vector<cv::Point3d> profile;  // (X, 0, Z) along the page
    for (int i = 0; i <= strips; ++i) {
        const double s = width * i / strips;
        const double x = g.xFromArc(PageSide::Right, s);
        const double z = g.heightAt(x);
        const double r = std::hypot(x, z - fold);
        const double theta = std::atan2(z - fold, x);
        const double w = std::clamp(p * (1 + lag) - lag * s / width, 0.0, 1.0);
        const double turned = theta + (kPi - 2 * theta) * ease(w);
        profile.emplace_back(r * std::cos(turned), 0, fold + r * std::sin(turned));
    }
    const cv::Vec3d lamp = cv::normalize(cv::Vec3d(0.3, -0.2, 1.0));
    const double rowStep = 5.0;  // mm between suggested print rows
    for (int i = 0; i < strips; ++i) {
        const cv::Point3d a = profile[static_cast<std::size_t>(i)], b = profile[static_cast<std::size_t>(i) + 1];
        const cv::Point2d q[4] = {g.project({a.x, top, a.z}), g.project({b.x, top, b.z}), g.project({b.x, bottom, b.z}),
                                  g.project({a.x, bottom, a.z})};
        std::vector<cv::Point> quad;
        for (const auto& v : q) quad.emplace_back(static_cast<int>(std::lround(v.x * 16)), static_cast<int>(std::lround(v.y * 16)));
        const cv::Vec3d tangent = cv::normalize(cv::Vec3d(b.x - a.x, 0, b.z - a.z));
        const double light = 0.45 + 0.55 * std::abs(cv::Vec3d(-tangent[2], 0, tangent[0]).dot(lamp));
        const cv::Scalar colour = frame.paper * light;
        cv::fillConvexPoly(image, quad, colour, cv::LINE_AA, 4);
        const double margin = 0.12;
        if (i > strips * margin && i < strips * (1 - margin)) {
            for (double y = top + 18; y < bottom - 18; y += rowStep) {
                const cv::Point2d u = g.project({a.x, y, a.z}), v = g.project({b.x, y, b.z});
                cv::line(image, u, v, colour * 0.7, 1, cv::LINE_AA);
            }
        }
    }
    if (hand) {
        const cv::Point3d edge = profile.back();
        const cv::Point2d c = g.project({edge.x, (top + bottom) / 2, edge.z + 8});
        const double scale = g.focalPx() / g.pose().heightMm;
        const cv::Size axes(static_cast<int>(22 * scale), static_cast<int>(40 * scale));
        cv::ellipse(image, c, axes, 0, 0, 360, cv::Scalar(120, 150, 205), cv::FILLED, cv::LINE_AA);
        cv::ellipse(image, c, cv::Size(axes.width * 3 / 5, axes.height * 3 / 5), 0, 0, 360, cv::Scalar(140, 170, 225), cv::FILLED,
                    cv::LINE_AA);
    }
}

}  // namespace

cv::Mat BookAnimation::frameAt(double seconds, cv::Size size, const std::atomic<bool>* stop) {
    if (size.width < 64 || size.height < 64 || size.width > 12000 || size.height > 12000) return {};
    std::lock_guard lock(mutex_);
    try {
        return renderFrame(seconds, size, stop);
    } catch (const std::exception&) {
        return {};  // no text renderer in this process, or out of memory
    }
}

cv::Mat BookAnimation::renderFrame(double seconds, cv::Size size, const std::atomic<bool>* stop) {
    const AnimationPhase phase = phaseAt(seconds);
    const bool hand = hands_.load();
    // Keep only the spread on show and the one a turn reveals.
    auto stale = [&](const FrameKey& key) { return std::get<0>(key) < phase.spread || std::get<0>(key) > phase.spread + 1; };
    std::erase_if(cache_->resting, [&](const auto& entry) { return stale(entry.first); });
    std::erase_if(cache_->pending, [&](const auto& entry) { return stale(entry.first); });
    auto resting = [&](int spread) -> const RestingFrame& {
        const FrameKey key{spread, size.width, size.height, hand};
        if (auto it = cache_->resting.find(key); it != cache_->resting.end()) return it->second;
        RestingFrame frame;
        if (auto it = cache_->pending.find(key); it != cache_->pending.end()) {
            frame = it->second.get();
            cache_->pending.erase(it);
        } else {
            frame = renderResting(params_, spread, size, hand, stop);
        }
        return cache_->resting.emplace(key, std::move(frame)).first->second;
    };
    const RestingFrame& current = resting(phase.spread);
    const FrameKey nextKey{phase.spread + 1, size.width, size.height, hand};
    if (!cache_->resting.count(nextKey) && !cache_->pending.count(nextKey))
        cache_->pending.emplace(nextKey, std::async(std::launch::async, renderResting, params_, phase.spread + 1, size, hand, &closing_));
    cv::Mat frame = current.image.clone();
    if (phase.turning) {
        // Under the lifted page the next spread's right page shows; the left page stays
        // until the turned page covers it.
        const RestingFrame& next = resting(phase.spread + 1);
        auto& fold = cache_->leftOfFold[{size.width, size.height}];
        if (fold.empty()) {
            fold = cv::Mat::zeros(size, CV_8UC1);
            const BookGeometry& g = current.geometry;
            const cv::Point2d top = g.project({0, g.blockTopMm(), g.heightAt(0)});
            const cv::Point2d bottom = g.project({0, g.blockBottomMm(), g.heightAt(0)});
            const cv::Point2d dir = (bottom - top) / cv::norm(bottom - top);
            const cv::Point2d left(-dir.y, dir.x);  // points to the left page
            const double far = size.width + size.height;
            std::vector<cv::Point> polygon = {top - dir * far, bottom + dir * far, bottom + dir * far + left * far * 2,
                                              top - dir * far + left * far * 2};
            cv::fillConvexPoly(fold, polygon, 255);
        }
        cv::Mat reveal = next.image;
        reveal.copyTo(frame, 255 - fold);
        // The lifted page shades the laser off the pages below it.
        if (laser_.load()) drawLaserLine(frame, current.laser, 5.0 * size.width / 4608.0 + 1.0);
        drawTurningPage(frame, current, phase.progress, hand);
    } else if (laser_.load()) {
        drawLaserLine(frame, current.laser, 5.0 * size.width / 4608.0 + 1.0);
    }
    if (params_.frameNoise > 0.01) {
        auto& noise = cache_->noise[{size.width, size.height}];
        if (noise.empty()) {
            cv::RNG rng(params_.seed * 7 + 3);
            for (int i = 0; i < kNoiseFrames; ++i) {
                cv::Mat n(size, CV_16SC3);
                rng.fill(n, cv::RNG::NORMAL, 0.0, params_.frameNoise);
                noise.push_back(n);
            }
        }
        cv::add(frame, noise[static_cast<std::size_t>(cache_->frameCounter++ % kNoiseFrames)], frame, cv::noArray(), CV_8UC3);
    }
    return frame;
}

}  // namespace qm::scene
