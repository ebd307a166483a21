// Turns raw camera frames (Motion-JPEG, YUYV, NV12) into BGR images.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm::detail {

class FrameDecoder {
public:
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Decodes one frame of the V4L2 pixel format into out (reused when it already has
    // the right size and type). False with a reason for a corrupt or short frame.
    bool decode(uint32_t fourcc, const uint8_t* data, size_t size, int width, int height, cv::Mat& out,
                std::string& reason);

private:
    void* turbo_ = nullptr;  // tjhandle
};

}  // namespace qm::detail
