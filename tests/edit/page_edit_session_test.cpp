// The edit session of a view: working copy, history, live edit and the full page.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include "imaging/codec/image_codec.h"
#include "imaging/scene/gui_support.h"
#include "pipeline/edit/page_edit_session.h"
#include "paper_fixture.h"

namespace qm {
namespace {

// Each test starts from its own 3200 x 2400 JPEG at 300 dpi. JPEG is lossy, so the tests compare
// the session's pictures with each other and not with `picture`.
class EditSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        page = dir.filePath("page.jpg");
        picture = edit::testing::PlainPaper({3200, 2400});
        // The bar lies in the top left quarter and off its centre, so a wrong crop or a turn the
        // wrong way changes the picture clearly.
        cv::rectangle(picture, cv::Rect(400, 300, 800, 200), cv::Scalar(30, 30, 30), cv::FILLED);
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile(page.toStdString(), picture, 300, 300, 95, error)) << error.text;
    }
    QTemporaryDir dir;
    QString page;
    cv::Mat picture;
};

TEST_F(EditSession, OpensAScreenSizeCopyAndRendersTheHistoryOnTheFullPage) {
    PageEditSession session;
    ASSERT_TRUE(session.Open(page, nullptr, 1600));
    EXPECT_EQ(session.PageSize(), cv::Size(3200, 2400));
    // The longer side is brought down to the 1600 asked for, which gives the working scale 1600 /
    // 3200 = 0.5.
    EXPECT_EQ(session.Preview().size(), cv::Size(1600, 1200));
    EXPECT_DOUBLE_EQ(session.WorkingScale(), 0.5);
    EXPECT_EQ(session.DpiX(), 300);
    EXPECT_FALSE(session.Modified());

    // Crop the dark bar's quarter of the page, then turn it a quarter clockwise.
    ASSERT_TRUE(session.Apply(edit::CropEdit{session.ToRelative(cv::Rect(0, 0, 800, 600))}));
    ASSERT_TRUE(session.Apply(edit::RotateEdit{90}));
    EXPECT_TRUE(session.Modified());
    // The crop leaves 800 x 600 of the working copy, and the quarter turn swaps the sides.
    EXPECT_EQ(session.Preview().size(), cv::Size(600, 800));
    EXPECT_EQ(session.History().size(), 2u);

    QString error;
    const cv::Mat full = session.RenderFull(&error);
    ASSERT_FALSE(full.empty()) << error.toStdString();
    // The crop was recorded as fractions of the picture, 800 / 1600 and 600 / 1200, both 0.5. On
    // the full page that is 1600 x 1200, and the turn makes it 1200 x 1600.
    EXPECT_EQ(full.size(), cv::Size(1200, 1600)) << "the quarter of the page, turned: sizes swap exactly";
    // The preview is the full result made small.
    cv::Mat small;
    cv::resize(full, small, session.Preview().size(), 0, 0, cv::INTER_AREA);
    // This is the mean difference per channel value, hence the division by pixels times 3. It
    // cannot be exactly 0, because the preview was shrunk before the edits and `small` after them.
    EXPECT_LT(cv::norm(small, session.Preview(), cv::NORM_L1) / double(small.total() * 3), 3.0);
}

TEST_F(EditSession, TheLiveEditIsShownButNotKeptUntilCommitted) {
    PageEditSession session;
    ASSERT_TRUE(session.Open(page));
    // A cv::Mat copy shares its pixels, so the clone keeps the opened state whatever the session
    // does to its own picture.
    const cv::Mat opened = session.Preview().clone();
    session.SetLive(edit::RotateEdit{10});
    EXPECT_GT(session.Preview().cols, opened.cols) << "canvas grows for the live angle";
    session.SetLive(edit::RotateEdit{0});
    // A new live edit replaces the previous one and is worked out from the unedited copy. Turning
    // the already turned picture back would leave resampling traces and a larger canvas.
    EXPECT_EQ(cv::norm(session.Preview(), opened, cv::NORM_INF), 0.0) << "back at 0 the page is as opened";
    session.SetLive(edit::ToneEdit{0, 3, 0});
    EXPECT_GT(cv::norm(session.Preview(), opened, cv::NORM_INF), 0.0);
    EXPECT_FALSE(session.Modified()) << "a live edit is no edit yet";
    session.ClearLive();
    EXPECT_EQ(cv::norm(session.Preview(), opened, cv::NORM_INF), 0.0);

    session.SetLive(edit::ToneEdit{0, 3, 0});
    // Committing moves the live edit into the history: the session becomes modified and has no
    // live edit left, so a second commit returns false.
    ASSERT_TRUE(session.CommitLive());
    EXPECT_TRUE(session.Modified());
    EXPECT_FALSE(session.HasLive());
    EXPECT_FALSE(session.CommitLive()) << "nothing left to commit";

    // Reset drops the committed edit as well, whereas ClearLive above had just an uncommitted one
    // to drop.
    session.Reset();
    EXPECT_FALSE(session.Modified());
    EXPECT_EQ(cv::norm(session.Preview(), opened, cv::NORM_INF), 0.0);
}

TEST_F(EditSession, PenEditsAreKnownAndASavedPageStartsANewHistory) {
    PageEditSession session;
    ASSERT_TRUE(session.Open(page));
    ASSERT_TRUE(session.Apply(edit::RotateEdit{90}));
    EXPECT_FALSE(session.HasPenEdit());
    // The points are in pixels of the current preview, which is already turned, so its present
    // size is passed along to make them relative.
    ASSERT_TRUE(session.Apply(edit::PenEdit{edit::MakePenMark(edit::PenShape::Rectangle, 5, 0xFF,
                                                             {{10, 10}, {200, 100}}, session.Preview().size())}));
    EXPECT_TRUE(session.HasPenEdit());

    // Saved: the file holds the turned page; reopened, nothing is applied a second time.
    const cv::Mat full = session.RenderFull();
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile(page.toStdString(), full, 300, 300, 95, error));
    // Reopen reads the file again and starts with an empty history, since the edits are now part
    // of the file's pixels.
    ASSERT_TRUE(session.Reopen());
    EXPECT_FALSE(session.Modified());
    EXPECT_FALSE(session.HasPenEdit());
    EXPECT_EQ(session.PageSize(), cv::Size(2400, 3200));
    // If the old quarter turn were applied again, the sides would swap back to 3200 x 2400.
    EXPECT_EQ(session.RenderFull().size(), cv::Size(2400, 3200));
    EXPECT_EQ(session.Preview().size(), cv::Size(1200, 1600)) << "the same working size";
}

TEST_F(EditSession, FailedEditsAreNotRecordedAndMissingFilesAreReported) {
    PageEditSession session;
    ASSERT_TRUE(session.Open(page));
    // Crop values are fractions of the picture, so a start at 1.5 lies wholly outside it and
    // nothing would remain.
    EXPECT_FALSE(session.Apply(edit::CropEdit{{1.5, 1.5, 0.2, 0.2}}));
    EXPECT_FALSE(session.Modified());
    ASSERT_TRUE(session.Apply(edit::RotateEdit{-90}));

    ASSERT_TRUE(QFile::remove(page));
    QString error;
    // The full page is rendered from the file and not from the working copy, so the session can
    // still be open and yet fail here. The failure is an empty picture plus a message.
    EXPECT_TRUE(session.RenderFull(&error).empty());
    EXPECT_FALSE(error.isEmpty());

    PageEditSession missing;
    EXPECT_FALSE(missing.Open(page, &error));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Apply(edit::RotateEdit{90})) << "a closed session takes no edit";
    EXPECT_TRUE(missing.RenderFull().empty());
}

TEST_F(EditSession, ATimeWatermarkKeepsTheTimeItWasAppliedAt) {
    // Qt needs a GUI application object for fonts, so it must exist before the watermark is
    // applied.
    ASSERT_TRUE(scene::ensureGuiApplication());
    PageEditSession session;
    ASSERT_TRUE(session.Open(page));
    edit::WatermarkStyle style;
    style.type = edit::WatermarkType::Time;
    ASSERT_TRUE(session.Apply(edit::WatermarkEdit{style}));
    // The test never sets the style's text, so a time stamp found in the recorded edit was put
    // there by Apply. A later render can then reuse it instead of asking the clock again.
    const auto& recorded = std::get<edit::WatermarkEdit>(session.History().front()).style.text;
    // The saved page draws the time of the preview, not the time of the save.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(recorded).hasMatch())
        << recorded.toStdString();
}

}  // namespace
}  // namespace qm
