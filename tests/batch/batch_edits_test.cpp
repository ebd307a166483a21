// The picture edits of the batch jobs: both crops.
#include <gtest/gtest.h>

#include "batch_book.h"
#include "jobs/batch/batch_edits.h"

namespace qm {
namespace {

TEST(BatchEdits, RemoveCutsTheMarginsAndSetWhitePaintsThem) {
    const cv::Mat picture(40, 50, CV_8UC3, cv::Scalar(10, 20, 30));
    const cv::Mat removed = CropPagePicture(picture, CropRemove, {5, 10, 3, 7});
    EXPECT_EQ(removed.size(), cv::Size(35, 30));
    EXPECT_EQ(cv::countNonZero(removed.reshape(1) != picture(cv::Rect(5, 3, 35, 30)).clone().reshape(1)), 0);

    // Only a left margin: a white band of that width, the size and the rest unchanged.
    const cv::Mat white = CropPagePicture(picture, CropSetWhite, {12, 0, 0, 0});
    ASSERT_EQ(white.size(), picture.size());
    for (int x : {0, 11}) EXPECT_EQ(white.at<cv::Vec3b>(20, x), cv::Vec3b(255, 255, 255)) << x;
    for (int x : {12, 49}) EXPECT_EQ(white.at<cv::Vec3b>(20, x), cv::Vec3b(10, 20, 30)) << x;

    const cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(0));
    const cv::Mat greyWhite = CropPagePicture(grey, CropSetWhite, {0, 0, 0, 4});
    EXPECT_EQ(greyWhite.type(), CV_8UC1);
    EXPECT_EQ(greyWhite.at<uchar>(9, 0), 255);
    EXPECT_EQ(greyWhite.at<uchar>(5, 0), 0);
}

TEST(BatchEdits, MarginsThatLeaveNothingOrAreInvalidLeaveThePictureAlone) {
    const cv::Mat picture(40, 50, CV_8UC3, cv::Scalar(1, 2, 3));
    const std::pair<int, CropMargins> refused[] = {
        {CropRemove, {25, 25, 0, 0}},          // width exactly used up
        {CropSetWhite, {0, 0, 100, 0}},        // larger than the picture
        {CropRemove, {2000000000, 2000000000, 0, 0}},  // would overflow an int sum
        {CropRemove, {-5, 0, 0, 0}},
        {7, {1, 1, 1, 1}},                     // unknown kind
    };
    for (const auto& [kind, margins] : refused)
        EXPECT_TRUE(CropPagePicture(picture, kind, margins).empty()) << kind << " " << margins.left << " " << margins.top;
}

}  // namespace
}  // namespace qm
