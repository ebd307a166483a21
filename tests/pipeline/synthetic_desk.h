#pragma once

// Small in-code fixtures for the detector tests: bright sheets with lines of "text" on a
// dark desk that darkens towards the frame border, as under a camera stand's lamp.

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qm::test {

inline cv::Mat DeskFrame(cv::Size size, int centre_level = 70, int border_level = 20) {
    cv::Mat desk(size, CV_8UC3);
    const double cx = size.width / 2.0;
    const double cy = size.height / 2.0;
    const double r2max = cx * cx + cy * cy;
    cv::RNG rng(12345);
    for (int y = 0; y < size.height; ++y) {
        auto* row = desk.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2max;
            const int v = static_cast<int>(centre_level - (centre_level - border_level) * r2 + rng.uniform(-3, 4));
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(v + 4), cv::saturate_cast<uchar>(v), cv::saturate_cast<uchar>(v - 4));
        }
    }
    return desk;
}

// Draws a sheet of the given size centred at centre and turned clockwise on screen by
// degrees (cv::RotatedRect's convention), with a few grey text lines on it.
inline void DrawSheet(cv::Mat& frame, cv::Point2f centre, cv::Size2f size, float degrees, int level = 228,
                      bool text = true) {
    const cv::RotatedRect rect(centre, size, degrees);
    cv::Point2f p[4];
    rect.points(p);
    cv::Point poly[4];
    for (int i = 0; i < 4; ++i) poly[i] = cv::Point(cvRound(p[i].x), cvRound(p[i].y));
    cv::fillConvexPoly(frame, poly, 4, cv::Scalar(level, level, level), cv::LINE_AA);
    if (!text) return;
    const double a = degrees * CV_PI / 180.0;
    const cv::Point2f ux(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    const cv::Point2f uy(-ux.y, ux.x);
    auto at = [&](float u, float v) { return centre + ux * u + uy * v; };
    const float hw = size.width / 2;
    const float hh = size.height / 2;
    for (float v = -hh * 0.8f; v < hh * 0.8f; v += 14.0f) {
        cv::line(frame, at(-hw * 0.8f, v), at(hw * 0.7f, v), cv::Scalar(140, 140, 140), 2, cv::LINE_AA);
    }
}

inline cv::Mat SheetFrame(cv::Size frame_size, cv::Size2f sheet, float degrees) {
    cv::Mat frame = DeskFrame(frame_size);
    DrawSheet(frame, cv::Point2f(frame_size.width / 2.0f, frame_size.height / 2.0f), sheet, degrees);
    return frame;
}

}  // namespace qm::test
