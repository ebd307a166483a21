#include "imaging/engine/page_cleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "imaging/engine/byte_rank.h"
#include "imaging/engine/paper_light.h"
#include "imaging/engine/skin_mask.h"

namespace qm::engine {
namespace {

constexpr int kWorkWidth = 600;

}  // namespace

cv::Mat RemapOntoPaper(const cv::Mat& photo, const cv::Mat& mapX, const cv::Mat& mapY) {
    if (photo.depth() != CV_8U || photo.empty()) {
        cv::Mat page;
        cv::remap(photo, page, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return page;
    }
    // The paper: most of a page's pixels.
    const int step = std::max(1, static_cast<int>(std::sqrt(photo.total() / 20000.0)));
    const int channels = photo.channels();
    std::vector<ByteCounts> samples(channels);
    for (int y = step / 2; y < photo.rows; y += step) {
        const uchar* row = photo.ptr<uchar>(y);
        for (int x = step / 2; x < photo.cols; x += step)
            for (int c = 0; c < channels; ++c) samples[c].Add(row[x * channels + c]);
    }
    cv::Scalar paper;
    for (int c = 0; c < channels && samples[c].Total() > 0; ++c) paper[c] = samples[c].Nth(samples[c].Total() / 2);
    cv::Mat page;
    cv::remap(photo, page, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, paper);
    return page;
}

int RemoveFingers(cv::Mat& page) {
    if (page.empty() || page.type() != CV_8UC3) return 0;
    const double scale = std::min(1.0, kWorkWidth / static_cast<double>(page.cols));
    cv::Mat small;
    cv::resize(page, small, {}, scale, scale, cv::INTER_AREA);
    // The page is mostly paper: its brighter half says the paper's colour.
    cv::Mat grey, paperPart;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, paperPart, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat skin = SkinMask(small, paperPart);
    cv::morphologyEx(skin, skin, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    // Only skin that reaches a border: a finger comes from outside the page; a pink
    // picture in the middle of the page stays.
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(skin, labels, stats, centroids, 8, CV_32S);
    cv::Mat fingers = cv::Mat::zeros(skin.size(), CV_8U);
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const bool touches = x <= 1 || y <= 1 || x + w >= skin.cols - 1 || y + h >= skin.rows - 1;
        if (touches && stats.at<int>(i, cv::CC_STAT_AREA) >= 12) fingers.setTo(255, labels == i);
    }
    if (cv::countNonZero(fingers) == 0) return 0;
    // Take the finger's shadow and rim with it.
    cv::Mat painted;
    cv::dilate(fingers, painted, cv::getStructuringElement(cv::MORPH_ELLIPSE, {15, 15}));
    cv::Mat big;
    cv::resize(painted, big, page.size(), 0, 0, cv::INTER_LINEAR);
    big = big > 0;
    // The paper level there, from the paper around the finger: the finger, with the soft
    // rim and shadow the skin colours do not catch, blacked out of the page's light,
    // which takes the paper level around a dark area for it (filling the finger from
    // the page itself mixed print and skin into a grey).
    cv::Mat beyond;
    cv::dilate(fingers, beyond, cv::getStructuringElement(cv::MORPH_ELLIPSE, {21, 21}));
    cv::Mat withoutFinger = small.clone();
    withoutFinger.setTo(cv::Scalar::all(0), beyond);
    const cv::Mat paper = EstimatePaperLight(withoutFinger);
    cv::Mat paperFull;
    cv::resize(paper, paperFull, page.size(), 0, 0, cv::INTER_LINEAR);
    paperFull.copyTo(page, big);
    return cv::countNonZero(big);
}

cv::Rect RemoveEdges(cv::Mat& page, GutterSide gutter) {
    const cv::Rect all(0, 0, page.cols, page.rows);
    if (page.empty() || page.type() != CV_8UC3) return all;
    const double scale = std::min(1.0, kWorkWidth / static_cast<double>(page.cols));
    cv::Mat small, grey;
    cv::resize(page, small, {}, scale, scale, cv::INTER_AREA);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::Mat light = EstimatePaperLight(grey);
    const double paperLevel = cv::mean(light)[0];

    // Dark strips at a border: rows or columns whose median is far below the paper,
    // within 4 % of the page from that border.
    auto medianOf = [](const cv::Mat& line) { return NthSmallestByte(line, line.total() / 2); };
    const double dark = 0.7 * paperLevel;
    int left = 0, right = 0, top = 0, bottom = 0;
    const int maxX = std::max(1, grey.cols / 25), maxY = std::max(1, grey.rows / 25);
    while (left < maxX && medianOf(grey.col(left)) < dark) ++left;
    while (right < maxX && medianOf(grey.col(grey.cols - 1 - right)) < dark) ++right;
    while (top < maxY && medianOf(grey.row(top)) < dark) ++top;
    while (bottom < maxY && medianOf(grey.row(grey.rows - 1 - bottom)) < dark) ++bottom;

    // Even out the gutter shadow over the tenth of the page next to the gutter.
    if (gutter != GutterSide::None) {
        cv::Mat lightFull;
        cv::resize(EstimatePaperLight(small), lightFull, page.size(), 0, 0, cv::INTER_LINEAR);
        const int band = page.cols / 10;
        for (int y = 0; y < page.rows; ++y) {
            auto* px = page.ptr<cv::Vec3b>(y);
            const auto* lp = lightFull.ptr<cv::Vec3b>(y);
            for (int i = 0; i < band; ++i) {
                const int x = gutter == GutterSide::Left ? i : page.cols - 1 - i;
                const double weight = 1.0 - i / static_cast<double>(band);
                for (int c = 0; c < 3; ++c) {
                    const double evened = px[x][c] * paperLevel / std::max<double>(lp[x][c], 1.0);
                    px[x][c] = cv::saturate_cast<uchar>(px[x][c] * (1 - weight) + std::min(255.0, evened) * weight);
                }
            }
        }
    }
    const int x0 = static_cast<int>(left / scale), x1 = page.cols - static_cast<int>(right / scale);
    const int y0 = static_cast<int>(top / scale), y1 = page.rows - static_cast<int>(bottom / scale);
    if (x1 - x0 <= page.cols / 2 || y1 - y0 <= page.rows / 2) return all;
    const cv::Rect kept(x0, y0, x1 - x0, y1 - y0);
    page = page(kept).clone();
    return kept;
}

}  // namespace qm::engine
