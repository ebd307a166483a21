#pragma once

// Colour modes of a page and the converter that applies them to a page file.

#include <QString>

#include <opencv2/core.hpp>

namespace qm {

// Colour codes stored per page.
enum ClrMode : int {
    ClrMode_clr = 1,       // colour, unchanged
    ClrMode_gray = 2,      // grey, 1 channel
    ClrMode_bw = 3,        // black and white, 1 channel
    ClrMode_bzyz = 5,      // white-paper seal, 3 channels
    ClrMode_RemoveBG = 6,  // background removed, 3 channels
};

// The camera settings panel lists colour, grey, black and white, remove background,
// white-paper seal; the setting ClrMode stores that radio index 0..4. Unknown indexes
// give colour.
int ColourCodeFromRadioIndex(int index);

// The black-and-white threshold a caller passes to the converter: the setting
// Threshold_FlatToBlackWhite, with values outside 1..100 replaced by 51.
int BlackWhiteThresholdFromSetting(int setting);

// Converts a page held in memory (BGR or grey) to the colour code with the converter's
// threshold rule. 0 success (`out` holds the result; code 1, and code 2 for a grey page,
// give the page itself), -1 the conversion failed, -3 unknown code.
int ConvertColourImage(const cv::Mat& page, int code, int threshold, cv::Mat& out);

class ColourModeConverter {
public:
    // 1 becomes 3, a value outside 1..100 becomes 21, an even value is raised by one:
    // the stored threshold is always odd.
    void SetThreshold(int threshold);
    int Threshold() const { return threshold_; }

    // Replaces the file by its conversion to the colour code (2, 3, 5 or 6; code 1 leaves
    // the file alone). 0 success, -1 the file could not be loaded (or written), -2 empty
    // path, -3 unknown code. The file's resolution is kept.
    int Apply(const QString& file, int code) const;

private:
    int threshold_ = 51;
};

}  // namespace qm
