#pragma once

// Small synthetic page photos for the engine tests: paper under uneven light with a
// gutter shadow, print of several sizes, a red seal and a coloured picture, together
// with masks of what is where.

#include <opencv2/core.hpp>

namespace qm::engine::testing {

struct SyntheticPage {
    cv::Mat image;       // BGR photo
    cv::Mat inkMask;     // 255 where black print was drawn (cores of strokes)
    cv::Mat paperMask;   // 255 where bare paper is, well away from any print
    cv::Mat sealMask;    // 255 on the cores of the red seal's strokes
    cv::Mat pictureMask; // 255 inside the green picture
};

// A page of width x height with light falling off towards one side and a dark gutter
// shadow along the left border; `seed` varies the noise.
SyntheticPage MakeSyntheticPage(int width = 1200, int height = 1600, unsigned seed = 1);

// Lines of random lower-case words on plain paper of `paper`'s colour, the first line's
// foot at row 60 and the next every `pitch` rows; `seed` varies the words.
cv::Mat LetterLinesPage(cv::Size size, cv::Scalar paper, int pitch, unsigned seed);

}  // namespace qm::engine::testing
