/*
 * Each frame is decoded according to its V4L2 pixel format: Motion-JPEG goes through a
 * libjpeg-turbo handle, raw YUYV and NV12 through OpenCV colour conversion. The handle is created
 * with the decoder and reused from frame to frame. Sizes are checked before pixels are touched,
 * and a rejected frame yields false with a reason, so the caller can go on to the next one.
 */
#include "imaging/qm/frame_decoder.h"

#include <linux/videodev2.h>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

namespace qm::detail {

FrameDecoder::FrameDecoder() : turbo_(tjInitDecompress()) {}

FrameDecoder::~FrameDecoder()
{
    if (turbo_)
        tjDestroy(turbo_);
}

bool FrameDecoder::decode(uint32_t fourcc, const uint8_t* data, size_t size, int width, int height,
                          cv::Mat& out, std::string& reason)
{
    if (!data || width <= 0 || height <= 0) {
        reason = "empty frame";
        return false;
    }
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: {
        if (!turbo_) {
            reason = "JPEG decoder unavailable";
            return false;
        }
        int w = 0, h = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(turbo_, data, static_cast<unsigned long>(size), &w, &h, &subsampling,
                                &colourspace) != 0) {
            reason = std::string("corrupt JPEG frame: ") + tjGetErrorStr2(turbo_);
            return false;
        }
        // The caller's size must match the JPEG's own, because the output is allocated from the
        // former before the pixels are written.
        if (w != width || h != height) {
            reason = "JPEG frame of an unexpected size";
            return false;
        }
        out.create(height, width, CV_8UC3);
        // Decoded straight into the output; a frame with minor damage (a warning from
        // libjpeg-turbo) is still shown, as every camera viewer does.
        if (tjDecompress2(turbo_, data, static_cast<unsigned long>(size), out.data, width, int(out.step[0]),
                          height, TJPF_BGR, 0) != 0 &&
            tjGetErrorCode(turbo_) == TJERR_FATAL) {
            reason = std::string("corrupt JPEG frame: ") + tjGetErrorStr2(turbo_);
            return false;
        }
        return true;
    }
    case V4L2_PIX_FMT_YUYV: {
        // YUYV takes two bytes per pixel, so 640x480 needs 614400 bytes.
        if (size < size_t(width) * size_t(height) * 2) {
            reason = "short YUYV frame";
            return false;
        }
        // Wraps the caller's buffer without copying; the cast is needed by the Mat constructor,
        // and cvtColor only reads its source.
        const cv::Mat yuyv(height, width, CV_8UC2, const_cast<uint8_t*>(data));
        cv::cvtColor(yuyv, out, cv::COLOR_YUV2BGR_YUYV);
        return true;
    }
    case V4L2_PIX_FMT_NV12: {
        if (size < size_t(width) * size_t(height) * 3 / 2 || height % 2 != 0) {
            reason = "short NV12 frame";
            return false;
        }
        // The half-height chroma plane follows the luma rows, so 480 image rows become a 720-row
        // single-channel Mat.
        const cv::Mat nv12(height * 3 / 2, width, CV_8UC1, const_cast<uint8_t*>(data));
        cv::cvtColor(nv12, out, cv::COLOR_YUV2BGR_NV12);
        return true;
    }
    default:
        reason = "unsupported pixel format";
        return false;
    }
}

}  // namespace qm::detail
