/*
 * Runs the deskew step on real files: a synthetic desk frame is saved as a capture, DeskewAndCrop
 * or MultiDeskewAndCrop works on it in place, and the resulting files, sizes, resolution and
 * pixels are compared. The fixture gives each test its own temporary Source folder. Where the step
 * does not apply or finds nothing, the capture must stay the same byte for byte.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "imaging/qm/qm.h"
#include "pipeline/deskew/deskew_file_step.h"
#include "synthetic_desk.h"

namespace qm {
namespace {

// A file that cannot be opened reads as empty, so a missing file compares equal before and after a
// step.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

cv::Mat Load(const QString& path) { return cv::imread(path.toStdString(), cv::IMREAD_COLOR); }

int DpiX(const QString& path) {
    QMIMAGE image = qmLoadImage(path);
    const int dpi = qmGetImageProperty(image, QM_IMAGE_DPI_X);
    qmReleaseImage(image);
    return dpi;
}

class DeskewFileStep : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        source_ = dir_.filePath("Book/Source");
        ASSERT_TRUE(QDir().mkpath(source_));
    }
    QString Capture(const cv::Mat& frame, const QString& name = "20261214_080000_123.jpg") {
        // Captures carry the camera's resolution, which the documents must keep.
        const QString path = source_ + "/" + name;
        QMIMAGE image = qmImageFromMat(frame, 300, 300);
        EXPECT_EQ(qmSaveImage(image, path, 92), QM_OK);
        qmReleaseImage(image);
        return path;
    }
    // A state in which the step applies, with both crop switches on. The first test spoils it in a
    // different way for each case.
    DeskewStepState KeepSource(int desk_val = 0) const {
        DeskewStepState state;
        state.liveProcessType = kPaperTypeKeepSrc;
        state.deskewCrop = 1;
        state.multiDeskewCrop = 1;
        state.deskVal = desk_val;
        state.sourceFolder = source_;
        return state;
    }
    // Includes hidden files, so temporary files left behind show up.
    QStringList SourceFiles() const { return QDir(source_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir_;
    QString source_;
};

TEST_F(DeskewFileStep, LeavesTheCaptureAloneWhenTheStepDoesNotApply) {
    const QString path = Capture(test::SheetFrame({1280, 960}, {600, 420}, 10));
    const QByteArray before = ReadAll(path);
    struct Case {
        const char* name;
        void (*change)(DeskewStepState&);
    };
    // The last case trims 300 pixels from each side of a 600 x 420 sheet, which leaves less than
    // nothing.
    const Case cases[] = {
        {"merge flag", [](DeskewStepState& s) { s.imageMergeFlag = true; }},
        {"double page", [](DeskewStepState& s) { s.liveProcessType = 0; }},
        {"single page", [](DeskewStepState& s) { s.liveProcessType = 1; }},
        {"switched off", [](DeskewStepState& s) { s.deskewCrop = 0; s.multiDeskewCrop = 0; }},
        {"trimmed to nothing", [](DeskewStepState& s) { s.deskVal = 300; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskewStepState state = KeepSource();
        c.change(state);
        EXPECT_FALSE(DeskewAndCrop(path, state));
        EXPECT_EQ(ReadAll(path), before);
        // Filled with wrong values first, so the test shows that both outputs are overwritten.
        QStringList files{"stale"};
        int count = -1;
        if (state.deskVal == 0) {  // multi keeps the capture as one page
            EXPECT_FALSE(MultiDeskewAndCrop(path, state, files, count));
            EXPECT_EQ(files, QStringList{path});
            EXPECT_EQ(count, 1);
            EXPECT_EQ(ReadAll(path), before);
        }
    }
    EXPECT_EQ(SourceFiles(), QStringList{QFileInfo(path).fileName()});
}

TEST_F(DeskewFileStep, CropsToTheRotatedCornerBoxTrimmedByDeskVal) {
    const QString original = Capture(test::SheetFrame({1920, 1080}, {700, 480}, -12), "frame.jpg");
    // Detection runs on the decoded JPEG, not on the drawn frame, so that its angle and crop
    // belong to the same pixels the step will see.
    const cv::Mat frame = Load(original);
    float angle = 0;
    Corners corners;
    CropRect crop;
    ASSERT_EQ(auto_rotate(frame, &angle, &corners, &crop), kDetectOk);

    for (const int desk_val : {0, 10, 200}) {
        SCOPED_TRACE(desk_val);
        const QString path = source_ + "/page.jpg";
        ASSERT_TRUE(QFile::copy(original, path));
        ASSERT_TRUE(DeskewAndCrop(path, KeepSource(desk_val)));
        const cv::Mat page = Load(path);
        // The trim is taken from both sides: 200 makes the page 400 pixels narrower and lower than
        // the crop.
        EXPECT_EQ(page.cols, crop.width() - 2 * desk_val);
        EXPECT_EQ(page.rows, crop.height() - 2 * desk_val);
        EXPECT_EQ(DpiX(path), 300);
        cv::Mat expected;
        ASSERT_EQ(CutOutDocument(frame, angle, crop, desk_val, &expected), 0);
        // Mean difference per channel value. The page has been through one more JPEG encoding than
        // the expected picture, so an exact match is not asked for.
        EXPECT_LT(cv::norm(page, expected, cv::NORM_L1) / static_cast<double>(page.total() * 3), 3.0);
        // QFile::copy does not overwrite, so the page must go before the next round.
        QFile::remove(path);
    }
    // Nothing but the fixtures is left in the folder (no temporary files).
    EXPECT_EQ(SourceFiles(), QStringList{"frame.jpg"});
}

TEST_F(DeskewFileStep, KeepsCapturesWithoutADocumentOrThatCannotBeRead) {
    // One even dark level has nothing in it to detect.
    const QString dark = Capture(cv::Mat(960, 1280, CV_8UC3, cv::Scalar::all(3)), "dark.jpg");
    const QString broken = source_ + "/broken.jpg";
    {
        // The enclosing block closes the file, so its bytes are on disk before the loop reads
        // them.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff\xe0 not really a jpeg");
    }
    const QString missing = source_ + "/missing.jpg";
    for (const QString& path : {dark, broken, missing}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = ReadAll(path);
        EXPECT_FALSE(DeskewAndCrop(path, KeepSource()));
        QStringList files;
        int count = 0;
        EXPECT_FALSE(MultiDeskewAndCrop(path, KeepSource(), files, count));
        EXPECT_EQ(files, QStringList{path});
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ReadAll(path), before);
    }
    // A failed step must not create the file.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(DeskewFileStep, MultiWritesOneFilePerDocumentFirstOverTheCapture) {
    cv::Mat frame = test::DeskFrame({1920, 1080});
    test::DrawSheet(frame, {420, 300}, {500, 330}, 12);
    test::DrawSheet(frame, {1300, 320}, {420, 280}, -20);
    test::DrawSheet(frame, {900, 800}, {360, 230}, 35);
    const QString path = Capture(frame);
    QStringList files;
    int count = 0;
    ASSERT_TRUE(MultiDeskewAndCrop(path, KeepSource(5), files, count));
    ASSERT_EQ(count, 3);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0], path);
    // Sheet sizes less 5 pixels on each side: 500 x 330 becomes 490 x 320.
    const cv::Size expected[] = {{490, 320}, {410, 270}, {350, 220}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QFileInfo(files[i]).absolutePath(), QFileInfo(source_).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(files[i]).fileName().endsWith(".jpg"));
        const cv::Mat page = Load(files[i]);
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(DpiX(files[i]), 300);
        EXPECT_NEAR(page.cols, expected[i].width, 10);
        EXPECT_NEAR(page.rows, expected[i].height, 10);
    }
    // removeDuplicates returns how many entries it took out, so 0 means that the names differ.
    EXPECT_EQ(files.removeDuplicates(), 0);
    // Three files in total, because the first document replaced the capture.
    EXPECT_EQ(SourceFiles().size(), 3);
}

}  // namespace
}  // namespace qm
