#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/engine/byte_rank.h"

using namespace qm::engine;

// Against sorting, on whole images and on regions that are not continuous in memory
// (a column, a block), at the first, middle and last ranks, with many equal values.
TEST(ByteRank, GivesTheValueSortingPutsAtTheRank) {
    cv::Mat image(37, 53, CV_8U);
    cv::RNG rng(4);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    cv::Mat levels(40, 9, CV_8U);
    rng.fill(levels, cv::RNG::UNIFORM, 100, 104);  // four levels, each many times
    for (const cv::Mat& values : {image, cv::Mat(image.col(17)), cv::Mat(image(cv::Rect(5, 3, 20, 11))), levels}) {
        std::vector<unsigned char> sorted;
        for (int y = 0; y < values.rows; ++y)
            for (int x = 0; x < values.cols; ++x) sorted.push_back(values.at<unsigned char>(y, x));
        std::sort(sorted.begin(), sorted.end());
        for (size_t nth : {size_t(0), sorted.size() / 2, sorted.size() * 9 / 10, sorted.size() - 1})
            EXPECT_EQ(NthSmallestByte(values, nth), sorted[nth]) << values.size() << " rank " << nth;
    }
}
