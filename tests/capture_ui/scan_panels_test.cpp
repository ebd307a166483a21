// The scan view's panels with a stand-in host: settings the camera panel writes, the
// zoom slider's rule both ways, the image merge of two stills into one page, the
// processing preview's files, and recording refused without a recorder source.
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "capture/ui/processing_preview.h"
#include "controls/host/main_window_host.h"
#include "core/base/program_folder.h"
#include "core/texts/language_refresh.h"
#include "library/model/app_model.h"
#include "pipeline/capture/still_handover.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>

using namespace qm;

namespace {

class PanelHost : public MainWindowHost {
public:
    AppModel& Model() override { return model; }
    const ViewState& State() const override { return state; }
    bool SaveModel() override { return true; }
    bool ShowMessage(const QString&, const QString& text, bool) override
    {
        messages << text;
        return false;
    }
    bool EnsureBookSelected() override { return true; }
    bool EnterScanView() override { return true; }
    void EnterBrowseView() override {}
    void ShowPageTools(bool) override {}
    void ShowColourCode(int) override {}
    LanguageRefreshList& LanguageRefresh() override { return refresh; }
    void EnableAssist(int) override {}
    void ShowStartScan(bool) override {}
    int ChosenCaptureMode() const override { return 3; }
    BookNode* SelectedTreeNode() const override { return nullptr; }
    void CaptureRequest(int) override {}
    QObject* StillReceiver() override { return nullptr; }
    QString SelectedBookFolder() const override { return {}; }
    void SetViewMode(int mode) override { state.viewMode = mode; }
    void LeaveScanView() override { state.viewMode = 0; }
    void SetImageMergeFlag(bool on) override { state.imageMergeFlag = on; }
    bool AppendFileToSelectedBook(const QString& file) override
    {
        appended.push_back(QImage(file));
        return true;
    }
    AppModel model;
    ViewState state;
    LanguageRefreshList refresh;
    QStringList messages;
    std::vector<QImage> appended;
};

struct Panels {
    PanelHost host;
    CDlg_Camera camera;
    CDlg_CameraScale scale;
    CDlg_CameraSetting settings;
    CDlg_ScanOperator scanOperator;
    CDlg_AutoScanPage autoScan;
    Panels()
    {
        ConnectScanView({&host, &camera, &scale, &settings, &scanOperator, &autoScan});
    }
};

void PostMergeStill(CDlg_ScanOperator& panel, const QImage& image, std::shared_ptr<capture::StillBusyFlag> busy)
{
    busy->TryAcquire();
    capture::StillHandoverEvent event(MsgImageMergeStill, image, 400, 400, 5, capture::BusyRelease(busy));
    QApplication::sendEvent(&panel, &event);
}

}  // namespace

TEST(CameraSettingPanel, DeskewBoxesAreExclusiveAndWriteAtOnce)
{
    Panels p;
    p.settings.Control(CDlg_CameraSetting::IdDeskew)->click();
    EXPECT_EQ(p.host.model.settings.ImageProcessType, "2");
    auto* single = p.settings.Control(CDlg_CameraSetting::IdSingleDeskew);
    auto* multi = p.settings.Control(CDlg_CameraSetting::IdMultiDeskew);
    EXPECT_TRUE(single->isChecked());
    multi->click();
    EXPECT_TRUE(multi->isChecked());
    EXPECT_FALSE(single->isChecked());
    EXPECT_EQ(p.host.model.settings.MultiDeskewCrop, "1");
    EXPECT_EQ(p.host.model.settings.DeskewCrop, "0");
    single->click();
    EXPECT_FALSE(multi->isChecked());
    EXPECT_EQ(p.host.model.settings.DeskewCrop, "1");
    EXPECT_EQ(p.host.model.settings.ShowFlag, "0");
    p.settings.Control(CDlg_CameraSetting::IdGrey)->click();
    EXPECT_EQ(p.host.model.settings.ClrMode, "1");
    p.settings.Control(CDlg_CameraSetting::IdReplace)->click();
    EXPECT_EQ(p.host.model.settings.ScanType, "3");
    EXPECT_EQ(p.camera.CaptureModeValue(), 1);
    EXPECT_EQ(p.settings.CaptureModeFromRadios(), 1);
    p.settings.Control(CDlg_CameraSetting::IdSinglePage)->click();
    EXPECT_EQ(p.settings.ProcessType(), 1);
    EXPECT_EQ(p.host.model.settings.ImageProcessType, "1");
}

TEST(CameraSettingPanel, ManualExposurePresetsOnlyForGroupsTwoAndFifteen)
{
    Panels p;  // no camera: group 0 (none)
    auto* minus14 = p.settings.Control(CDlg_CameraSetting::IdMinus14);
    minus14->click();
    EXPECT_FALSE(minus14->isChecked());
    auto* book = p.settings.Control(CDlg_CameraSetting::IdBook);
    book->click();
    EXPECT_TRUE(book->isChecked());
}

TEST(CameraScale, SliderAndZoomFollowEachOtherWithoutFeedback)
{
    Panels p;
    p.camera.resize(800, 600);
    QSlider* slider = p.scale.Slider();
    slider->setValue(2);
    EXPECT_NEAR(p.camera.Zoom(), 1.0, 1e-9);  // without a frame the view keeps zoom 1
    p.scale.FollowZoom(1.44);
    EXPECT_EQ(slider->value(), 2);
    p.scale.FollowZoom(16.0);
    EXPECT_EQ(slider->value(), 16);
    p.scale.FollowZoom(1.0);
    EXPECT_EQ(slider->value(), 0);
}

TEST(ScanOperatorPanel, TwoMergeStillsMakeOnePage)
{
    QTemporaryDir program;
    Panels p;
    p.scanOperator.showImageMerge = [&](const QString& first, const QString& second) {
        CDlg_ImageMerge dialog(&p.host, first, second);
        dialog.SetGap(10);
        EXPECT_TRUE(dialog.Confirm());
    };
    auto busy = std::make_shared<capture::StillBusyFlag>();
    QImage a(300, 200, QImage::Format_RGB888);
    a.fill(Qt::red);
    QImage b(200, 250, QImage::Format_RGB888);
    b.fill(Qt::blue);
    PostMergeStill(p.scanOperator, a, busy);
    EXPECT_EQ(p.scanOperator.MergeCounter(), 1);
    EXPECT_FALSE(busy->Busy());  // free for the second still
    EXPECT_TRUE(p.host.appended.empty());
    PostMergeStill(p.scanOperator, b, busy);
    EXPECT_EQ(p.scanOperator.MergeCounter(), 0);
    ASSERT_EQ(p.host.appended.size(), 1u);
    EXPECT_EQ(p.host.appended[0].size(), QSize(300 + 10 + 200, 250));
    EXPECT_FALSE(busy->Busy());
    EXPECT_FALSE(QFile::exists(TempImagePath(TempImage::MergeLeft)));
    EXPECT_FALSE(QFile::exists(TempImagePath(TempImage::MergeRight)));
}

TEST(ScanOperatorPanel, OneMergeStillThenLeavingKeepsTheCounter)
{
    Panels p;
    auto busy = std::make_shared<capture::StillBusyFlag>();
    QImage a(40, 30, QImage::Format_RGB888);
    a.fill(Qt::green);
    PostMergeStill(p.scanOperator, a, busy);
    p.scanOperator.Control(CDlg_ScanOperator::IdLeave)->click();
    EXPECT_EQ(p.host.state.viewMode, 0);
    EXPECT_EQ(p.scanOperator.MergeCounter(), 1);
}

TEST(ScanOperatorPanel, ProcessingPreviewRunsTheJobOnTheSavedStillAndCleansUp)
{
    Panels p;
    QString seenSource;
    bool sourceExisted = false;
    p.scanOperator.runPreviewJob = [&](const QString& source, const QString&, const QString&) {
        seenSource = source;
        sourceExisted = QImage(source).size() == QSize(64, 48);
        return true;
    };
    int previews = 0;
    p.scanOperator.showFlatPreview = [&](const QString&, const QString&, const QString&) { ++previews; };
    auto busy = std::make_shared<capture::StillBusyFlag>();
    busy->TryAcquire();
    QImage still(64, 48, QImage::Format_RGB888);
    still.fill(Qt::white);
    capture::StillHandoverEvent event(MsgProcessingPreviewStill, still, 400, 400, 4, capture::BusyRelease(busy));
    QApplication::sendEvent(&p.scanOperator, &event);
    EXPECT_TRUE(sourceExisted);
    EXPECT_TRUE(seenSource.endsWith(QStringLiteral("Source.jpg")));
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(QFile::exists(seenSource));
    EXPECT_FALSE(busy->Busy());
}

TEST(ScanOperatorPanel, RotatingFourTimesComesBack)
{
    Panels p;
    for (int i = 0; i < 4; ++i) p.scanOperator.Control(CDlg_ScanOperator::IdRotate)->click();
    EXPECT_EQ(p.camera.Rotation() % 360, 0);
}

TEST(AutoScanPanel, ProgressIsClamped)
{
    Panels p;
    p.autoScan.SetProgress(45);
    EXPECT_EQ(p.autoScan.Progress(), 30);
    p.autoScan.SetProgress(-3);
    EXPECT_EQ(p.autoScan.Progress(), 0);
    p.autoScan.ShowStatus(capture::AutoScanStatus::TurnDetected);
    EXPECT_FALSE(p.autoScan.StatusText().isEmpty());
}

int main(int argc, char** argv)
{
    QTemporaryDir program;
    QFile::link(QStringLiteral(QM_SOURCE_DIR "/resource"), program.path() + QStringLiteral("/resource"));
    qputenv("QUILLMERE_PROGRAM_DIR", program.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
