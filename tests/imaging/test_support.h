// Shared helpers of the imaging tests: a temporary folder and test pictures.
#pragma once

#include "imaging/qm/qm.h"

#include <opencv2/imgproc.hpp>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qmtest {

struct ImageDeleter {
    void operator()(QMIMAGE image) const { qmReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<qmImageObject, ImageDeleter>;

// A picture with structure everywhere (gradients and blocks), so geometry and codec
// faults show as pixel differences.
inline cv::Mat patternImage(int width, int height, int channels)
{
    cv::Mat img(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x * 255 / std::max(1, width - 1)),
                                                uint8_t(y * 255 / std::max(1, height - 1)),
                                                uint8_t(((x / 8 + y / 8) % 2) * 200));
    if (channels == 1)
        cv::cvtColor(img, img, cv::COLOR_BGR2GRAY);
    return img;
}

inline std::vector<char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

inline double meanAbsDiff(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff);
    return (m[0] + m[1] + m[2]) / a.channels();
}

}  // namespace qmtest
