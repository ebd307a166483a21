// The curve panel's jobs run through the job table: automatic dots (mode 8) and the
// flattening along edited dots (mode 13), whose output follows the dots.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include "../engine/synthetic_book.h"
#include "imaging/codec/image_codec.h"
#include "jobs/curve/curve_jobs.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_modes.h"
#include "library/paths/page_paths.h"

namespace qm {
namespace {

// Gives each test a temporary book folder with one synthetic photo and a job table connected to
// the curve jobs. Tests steer a job through setup and read back its result, text, dots and page
// files.
class CurveJobs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.path();
        ASSERT_TRUE(QDir(book).mkpath("Source") && QDir(book).mkpath("Processed"));
        source = book + "/Source/20261214.jpg";
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(source.toStdString(), engine::testing::MakeSyntheticBook(2, 0.0).image, 300,
                                          300, 95, error));
        table = std::make_unique<JobModeTable>();
        // The lambda returns a copy of setup as it is when called, so the fields filled in below
        // and the dots a test sets later still reach the job.
        ConnectCurveJobModes(*table, [this] { return setup; });
        setup.page.bookFolder = book;
        setup.page.sourcePath = source;
        setup.page.processType = 0;
        setup.deliverDots = [this](const CurveDots& dots) { delivered = dots; };
    }
    // A new context for each run keeps one job's result and text from leaking into the next. The
    // text is saved because the context ends with this call.
    int Run(const JobRequest& request) {
        JobContext job;
        RunJobRequest(request, job, *table);
        lastText = job.Text();
        return job.Result();
    }
    QString Left() const { return PageProcessedPath(book, source, PageSide::Left); }
    // Reads the file again on each call. imread gives an empty image when there is no file, so the
    // size is then empty too.
    cv::Size LeftSize() const { return cv::imread(Left().toStdString()).size(); }

    QTemporaryDir dir;
    QString book, source;
    std::unique_ptr<JobModeTable> table;
    CurveJobSetup setup;
    CurveDots delivered;
    QString lastText;
};

TEST_F(CurveJobs, BothModesAreConnected) {
    EXPECT_TRUE(table->IsConnected(JobModeAutoCurveDots));
    EXPECT_TRUE(table->IsConnected(JobModeManualFlatten));
}

TEST_F(CurveJobs, AutomaticDotsReachThePanelAndMovedDotsChangeTheFlattenedPage) {
    ASSERT_EQ(Run(AutoCurveDotsRequest(source, true)), JobSucceeded);
    ASSERT_TRUE(delivered.Usable());
    EXPECT_FALSE(delivered.Curve(CurveKind::Gutter).empty());

    setup.dots = delivered;
    ASSERT_EQ(Run(ManualFlattenRequest(true, false, false)), JobSucceeded) << lastText.toStdString();
    // Kept before the second run, which writes the left page to the same path.
    const cv::Size along = LeftSize();
    ASSERT_FALSE(along.empty());
    EXPECT_TRUE(QFile::exists(PageProcessedPath(book, source, PageSide::Right)));

    // The gutter moved 60 pixels to the right: the left page grows by about as much.
    CurveDots moved = delivered;
    for (int i = 0; i < int(moved.Curve(CurveKind::Gutter).size()); ++i)
        moved.MoveDot({CurveKind::Gutter, i}, moved.Curve(CurveKind::Gutter)[size_t(i)] + cv::Point2f(60, 0));
    setup.dots = moved;
    ASSERT_EQ(Run(ManualFlattenRequest(true, false, false)), JobSucceeded);
    // The limit is 40 for a shift of 60, which leaves 20 pixels of play for what flattening does
    // to the width.
    EXPECT_GT(LeftSize().width, along.width + 40);
}

TEST_F(CurveJobs, FailuresLeaveThePageFilesAsTheyWere) {
    setup.dots = CurveDots();
    // Without usable dots nothing is written.
    EXPECT_EQ(Run(ManualFlattenRequest(true, false, false)), JobFailed);
    EXPECT_FALSE(lastText.isEmpty());
    // The folder is new for this test, so a left page here could only come from the failed run.
    EXPECT_FALSE(QFile::exists(Left()));

    // No page in the photo: no dots, and the panel is told so (empty dots).
    delivered.SetCurve(CurveKind::Top, {{1, 1}, {2, 2}});
    const QString blank = book + "/Source/blank.jpg";
    ASSERT_TRUE(cv::imwrite(blank.toStdString(), cv::Mat(600, 800, CV_8UC3, cv::Scalar(40, 40, 40))));
    // The request names the blank photo while setup still points at the book, so the failure shows
    // that the request's path is the one used.
    EXPECT_EQ(Run(AutoCurveDotsRequest(blank, true)), JobFailed);
    // The dots put in beforehand make this meaningful: they are gone only if the job delivered an
    // empty set, not if it stayed silent.
    EXPECT_TRUE(delivered.Empty());
}

}  // namespace
}  // namespace qm
