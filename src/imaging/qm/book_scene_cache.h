// The picture of the virtual camera: an opened book on a dark desk seen from above,
// curved like a real book (raised pages that bend down into the gutter, shaded fold,
// a little perspective), with text on both pages, a page turn now and then and a
// laser line while the laser is on. The still scene of each spread is drawn once and
// cached; a frame copies it and draws only what moves.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qm::detail {

class BookSceneCache {
public:
    BookSceneCache(cv::Size frameSize, bool hands);

    // The frame at `seconds` since the stream started.
    void render(double seconds, double secondsPerPage, double turnSeconds, bool laser, cv::Mat& out);

private:
    struct PageColumn {  // one camera column of a page
        int x;
        float u;       // 0 at the gutter, 1 at the outer edge
        float top;     // page top and bottom in the camera image
        float bottom;
        float shade;   // light falling off into the gutter
        float lift;    // height of the paper above the desk, 0..1
    };

    void buildGeometry();
    void drawSpread(int spread);
    cv::Mat flatPage(int pageNumber, bool chinese) const;
    void drawTurningPage(double progress, cv::Mat& out) const;
    void drawLaser(cv::Mat& out) const;

    cv::Size size_;
    bool hands_;
    cv::Mat desk_;
    cv::Mat spreadImage_;
    int spread_ = -1;
    int gutterX_ = 0;
    int pageHeight_ = 0;
    int pageWidth_ = 0;   // flat page width in camera pixels
    int centreY_ = 0;
    std::vector<PageColumn> left_, right_;
};

}  // namespace qm::detail
