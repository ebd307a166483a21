// The page editor over a one-page book: tools need a selected view, a crop dragged by
// its handle and saved writes the cropped page, the save question comes once per edited
// view, rotating back and forth ends at exactly 0, the tone bars' save and reset, a pen
// stroke keeps its panel, and a page file that vanished is reported, not recreated.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include "editor_host.h"
#include "core/base/app_message.h"
#include "editing/ui/curve_panel.h"
#include "editing/ui/dlg_assist.h"
#include "editing/ui/edit_panels.h"
#include "editing/ui/page_editor.h"
#include "editing/ui/tool_panels.h"
#include "editing/ui/view_modes.h"
#include "editing/ui/view_operator.h"
#include "imaging/codec/image_codec.h"
#include "library/model/app_model.h"
#include "library/paths/page_paths.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {
namespace {

using namespace codec;
using editor_test::Drag;
using editor_test::StandInHost;


// The size of all three page files. Tests turn a fraction of the shown picture into page pixels
// with it: a frame starting at 0.25 of the width starts at column 300.
constexpr int kPageWidth = 1200;
constexpr int kPageHeight = 900;
constexpr int kPageDpi = 300;

// A page whose blue channel tells the column and green the row, so a crop's place on
// the page can be read back from the saved file's corner pixel.
cv::Mat CodedPage() {
    cv::Mat page(kPageHeight, kPageWidth, CV_8UC3);
    // Dividing by size - 1 spreads 0 to 255 over the whole page, with the last column and row at
    // 255. One blue step covers about 4.7 columns and one green step about 3.5 rows, so a place
    // can be read back only that finely.
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x)
            page.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 255 / (kPageWidth - 1)), uchar(y * 255 / (kPageHeight - 1)), 128);
    return page;
}

// A library of one book with one page, whose source, left and right files all hold the coded
// picture. The editor works on real widgets; host stands in for the main window, answering
// questions with host.answer and recording their texts.
struct PageEditorTest : ::testing::Test {
    QTemporaryDir tmp;
    StandInHost host;
    std::unique_ptr<CDlg_ImgPreview> preview;
    std::unique_ptr<CDlg_FileList> list;
    std::unique_ptr<PageEditor> editor;
    BookNode* book = nullptr;
    PageRecord* page = nullptr;

    void SetUp() override {
        host.model.Load(tmp.path() + "/Config.xml");
        // Library and configuration lie in the temporary folder, which is deleted with the
        // fixture.
        host.model.settings.OutputDir = tmp.path() + "/lib/";
        host.state.viewMode = ViewBrowse;
        host.state.browseFlag = true;
        BookTree& tree = host.model.tree;
        BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
        BookNode* category = tree.CreateNode("Cat", NodeCategory, root, "t1");
        book = tree.CreateNode("Book", NodeBook, category, "t2");
        page = tree.AddImage("p00.jpg", book, "Book", true, false, false, 0, 1, 0, 0);
        const cv::Mat coded = CodedPage();
        // All three files have to exist before the page is shown and clicked, since a view without
        // its file gets no tool.
        for (const QString& path : {PageSourcePath(Folder(), page->path), Path(1), Path(2)}) {
            QDir().mkpath(QFileInfo(path).path());
            CodecError error;
            ASSERT_TRUE(WriteImageFile(QFile::encodeName(path).toStdString(), coded, kPageDpi, kPageDpi, 95, error));
        }
        host.selected = book;
        preview = std::make_unique<CDlg_ImgPreview>();
        preview->resize(1200, 700);
        list = std::make_unique<CDlg_FileList>(host);
        list->SetPreview(preview.get());
        list->SetBook(book);
        // Takes plain pointers to the preview and the list, so both have to outlive it; TearDown
        // sees to the order.
        editor = std::make_unique<PageEditor>(preview.get(), list.get(), host);
        preview->show();
        list->ShowPage(page);
    }
    void TearDown() override {
        editor.reset();  // before the preview it works on
    }
    QString Folder() const { return host.model.tree.NodeFolderPath(book); }
    // View 1 is the left page; any other number gives the right one, so the source view 0 must not
    // be passed.
    QString Path(int view) const {
        return PageProcessedPath(Folder(), page->path, view == 1 ? PageSide::Left : PageSide::Right);
    }
    // Expected texts come from the model's own word list, so the tests don't depend on the
    // language loaded.
    QString Text(const char* section, const char* key) const {
        return host.model.texts.Text(QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Selects a view by the message that reports a click on it. sendPostedEvents delivers it at
    // once, so the selection holds on return; the posted event belongs to Qt and must not be
    // deleted.
    void Click(int view) {
        QCoreApplication::postEvent(preview.get(), new AppMessageEvent(MsgViewClicked, quintptr(view)));
        QCoreApplication::sendPostedEvents(preview.get());
    }
    // Raw content for comparing a file before and after. A file that can't be opened gives an
    // empty array, so check that it exists where that matters.
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static std::optional<DecodedImage> Read(const QString& path) {
        CodecError error;
        return ReadImageFile(QFile::encodeName(path).toStdString(), error);
    }
    // Messages are kept as "title|text"; the bar in the search makes the whole text match,
    // whatever the title.
    int CountMessages(const QString& text) const {
        int count = 0;
        for (const QString& message : host.messages) count += message.endsWith("|" + text) ? 1 : 0;
        return count;
    }
};

TEST_F(PageEditorTest, AToolWithNoSelectedViewDoesNothing) {
    ASSERT_EQ(editor->SelectedView(), -1);
    for (int id : {CDlg_Assist::IdCrop, CDlg_Assist::IdAIFill, CDlg_Assist::IdRotate, CDlg_Assist::IdPen,
                   CDlg_Assist::IdTone, CDlg_Assist::IdWatermark, CDlg_Assist::IdFillHole}) {
        editor->OpenTool(id);
        // The panels have different types, so the list names QWidget* as their common base.
        for (QWidget* panel : std::initializer_list<QWidget*>{editor->CropPanel(), editor->AIFillPanel(),
                                                              editor->RotatePanel(), editor->PenPanel(),
                                                              editor->TonePanel(), editor->WatermarkPanel(),
                                                              editor->FillHolePanel()})
            EXPECT_FALSE(panel->isVisible()) << id;
        for (int view = 0; view < 3; ++view) {
            EXPECT_EQ(editor->Operator(view).CurrentMode(), ViewOperator::Mode::None) << id;
            EXPECT_FALSE(preview->View(view)->ShowingEdit()) << id;
        }
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(PageEditorTest, ACropDraggedByItsHandleAndSavedWritesTheCroppedPage) {
    Click(1);
    editor->OpenTool(CDlg_Assist::IdCrop);
    CDlg_Crop* panel = editor->CropPanel();
    ASSERT_TRUE(panel->isVisible());
    // Save waits for Apply: a frame alone is not yet an edit.
    EXPECT_FALSE(panel->Control(CDlg_Crop::IdSave)->isEnabled());
    // The panel sits over its view, 2 pixels above the editor's bottom.
    EXPECT_EQ(panel->geometry().bottom() + 1, preview->height() - 2);
    EXPECT_NEAR(panel->geometry().center().x(), preview->ViewRects()[1].center().x(), 1);

    ViewOperator& op = editor->Operator(1);
    ASSERT_TRUE(op.IsCroping());
    PageView* view = preview->View(1);
    const QRectF before = op.Tracker()->Frame();
    ASSERT_FALSE(before.isEmpty());
    // Drag the bottom-right handle up and left by 60 screen pixels.
    const QPoint corner = view->FromPicture(before).toRect().bottomRight();
    Drag(view, corner, corner - QPoint(60, 60));
    const QRectF frame = op.Tracker()->Frame();
    // The left edge stays put, so the handle resized the frame rather than moved it.
    EXPECT_NEAR(frame.left(), before.left(), 1.0);
    // The drag was in screen pixels and the frame is in picture pixels, so only a least amount of
    // shrinking is checked.
    EXPECT_LT(frame.width(), before.width() - 20);
    EXPECT_LT(frame.height(), before.height() - 20);

    // Kept before Apply, which replaces the shown picture with the cropped one; frame is measured
    // against this old size, here and in the checks of the saved file.
    const QSizeF picture = view->Picture().size();
    // Apply changes the working copy; the file is written by Save.
    panel->Press(CDlg_Crop::IdApply);
    EXPECT_TRUE(panel->Control(CDlg_Crop::IdSave)->isEnabled());
    EXPECT_TRUE(editor->Views().Modified(1));
    // The working copy shows the cropped page at once.
    EXPECT_NEAR(double(view->FullSize().width()) / kPageWidth, frame.width() / picture.width(), 0.01);

    host.answer = true;
    panel->Press(CDlg_Crop::IdSave);
    EXPECT_EQ(CountMessages(Text("MessageBox", "ImageSave")), 1);
    EXPECT_EQ(CountMessages(Text("MessageBox", "SaveSuccess")), 1);
    EXPECT_FALSE(panel->Control(CDlg_Crop::IdSave)->isEnabled());
    EXPECT_FALSE(panel->Control(CDlg_Crop::IdReset)->isEnabled());
    EXPECT_FALSE(editor->Views().Modified(1));

    const auto saved = Read(Path(1));
    ASSERT_TRUE(saved.has_value());
    const cv::Mat& pixels = saved->pixels;
    // A frame of 0.8 of the picture's width, for example, must save about 960 of the 1200 columns.
    // The 4 pixels cover rounding between the shown picture and the page file.
    EXPECT_NEAR(pixels.cols, frame.width() / picture.width() * kPageWidth, 4);
    EXPECT_NEAR(pixels.rows, frame.height() / picture.height() * kPageHeight, 4);
    EXPECT_EQ(saved->dpiX, kPageDpi);
    // The cut starts where the frame did: the corner pixel's coded column and row.
    const cv::Vec3b corner0 = pixels.at<cv::Vec3b>(2, 2);
    // Blue tells the column, green the row: a frame starting at a tenth of the width gives about
    // 25. Six levels are some 28 columns or 21 rows.
    EXPECT_NEAR(corner0[0], frame.left() / picture.width() * 255, 6);
    EXPECT_NEAR(corner0[1], frame.top() / picture.height() * 255, 6);
    // The other page view was not touched.
    EXPECT_EQ(Read(Path(2))->pixels.cols, kPageWidth);
}

TEST_F(PageEditorTest, TheCropFrameIsRebuiltWhenTheViewIsResized) {
    Click(2);
    editor->OpenTool(CDlg_Assist::IdCrop);
    ViewOperator& op = editor->Operator(2);
    const QRectF start = op.Tracker()->Frame();
    const QPoint inside = preview->View(2)->FromPicture(start).toRect().center();
    Drag(preview->View(2), inside, inside + QPoint(30, 20));
    ASSERT_NE(op.Tracker()->Frame(), start);
    preview->resize(1000, 600);
    // The frame is in picture coordinates, so its starting place is the same at either widget size
    // and can be compared exactly.
    EXPECT_EQ(op.Tracker()->Frame(), start);
}

TEST_F(PageEditorTest, CancellingWithEditsInTwoViewsAsksOncePerViewAndRefusalKeepsTheFiles) {
    const QByteArray left = Bytes(Path(1));
    const QByteArray right = Bytes(Path(2));
    // Selecting view 2 with view 1 still edited asks nothing: the two questions counted below come
    // from Cancel.
    for (int view : {1, 2}) {
        Click(view);
        editor->OpenTool(CDlg_Assist::IdCrop);
        ASSERT_TRUE(editor->Operator(view).IsCroping());
        // Apply on the untouched starting frame already counts as an edit.
        editor->CropPanel()->Press(CDlg_Crop::IdApply);
        ASSERT_TRUE(editor->Views().Modified(view));
    }
    // A refusal means discard: the edits are dropped, not kept for later, and the files stay as
    // they were.
    host.answer = false;
    editor->CropPanel()->Press(CDlg_Crop::IdCancel);
    EXPECT_EQ(CountMessages(Text("MessageBox", "ProcessedSave_Tooltip")), 2);
    // The total is checked too, so no other message, such as a save report, slipped in.
    EXPECT_EQ(host.messages.size(), 2);
    EXPECT_FALSE(editor->CropPanel()->isVisible());
    EXPECT_FALSE(editor->Operator(2).IsCroping());
    for (int view : {1, 2}) {
        EXPECT_FALSE(editor->Views().Modified(view));
        EXPECT_FALSE(editor->Operator(view).HasEdit());
    }
    EXPECT_EQ(Bytes(Path(1)), left);
    EXPECT_EQ(Bytes(Path(2)), right);
    // Nothing is left to ask about.
    editor->PromptSaveAll();
    EXPECT_EQ(host.messages.size(), 2);
}

TEST_F(PageEditorTest, RotatingLeftThenRightByTheSameStepReturnsToExactlyZero) {
    Click(1);
    editor->OpenTool(CDlg_Assist::IdRotate);
    CDlg_Rotate* panel = editor->RotatePanel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(editor->Operator(1).IsRotating());
    EXPECT_EQ(panel->StepField()->text(), "1");
    PageView* view = preview->View(1);
    const QSize flat = view->FullSize();
    struct Case {
        const char* step;
        double angle;  // after "<"
    };
    // The button gives the direction and the step's sign is ignored, so "-5" to the left is -5 and
    // not 5. Steps like 0.1 and 33.3333 have no exact binary form, and each case relies on the one
    // before having ended at 0.
    for (const Case& c : {Case{"1", -1}, Case{"-5", -5}, Case{"2.5", -2.5}, Case{"0.1", -0.1}, Case{"33.3333", -33.3333}}) {
        panel->StepField()->setText(c.step);
        panel->Press(CDlg_Rotate::IdLeft);
        EXPECT_DOUBLE_EQ(panel->Angle(), c.angle) << c.step;
        // The canvas grows to hold the turned page.
        EXPECT_GT(view->FullSize().width(), flat.width()) << c.step;
        // A 1200 x 900 page turned by 5 degrees needs about 1274 x 1001 pixels; at 0.1 degrees it
        // is still about 1.6 more in width and 2 in height, so even the smallest step shows.
        EXPECT_GT(view->FullSize().height(), flat.height()) << c.step;
        EXPECT_TRUE(editor->Views().Modified(1)) << c.step;
        panel->Press(CDlg_Rotate::IdRight);
        // Compared exactly, unlike the angle above: a tiny remainder would leave the page turned
        // and could enlarge the canvas.
        EXPECT_EQ(panel->Angle(), 0.0) << c.step;
        EXPECT_EQ(view->FullSize(), flat) << c.step;
    }
}

TEST_F(PageEditorTest, ToneBarsBackInTheMiddleDisableSaveAndReset) {
    Click(2);
    editor->OpenTool(CDlg_Assist::IdTone);
    CDlg_SaturationContrastSharpen* panel = editor->TonePanel();
    ASSERT_TRUE(panel->isVisible());
    QWidget* save = panel->Control(CDlg_SaturationContrastSharpen::IdSave);
    QWidget* reset = panel->Control(CDlg_SaturationContrastSharpen::IdReset);
    EXPECT_FALSE(save->isEnabled());
    for (ToneBars::Bar bar : {ToneBars::Saturation, ToneBars::Contrast, ToneBars::Sharpness}) {
        // Neither place may equal ToneBars::kMiddle, where the bar has no effect and Save stays
        // off.
        for (int position : {0, 6}) {
            panel->Bar(bar)->setValue(position);
            EXPECT_TRUE(save->isEnabled()) << bar << position;
            EXPECT_TRUE(reset->isEnabled()) << bar << position;
            EXPECT_TRUE(editor->Operator(2).HasEdit()) << bar << position;
            // Whether there is something to save follows from where the bars stand, not from their
            // having been moved.
            panel->Bar(bar)->setValue(ToneBars::kMiddle);
            EXPECT_FALSE(save->isEnabled()) << bar << position;
            EXPECT_FALSE(reset->isEnabled()) << bar << position;
        }
    }
    // Reset puts every bar back and shows the page untoned.
    panel->Bar(ToneBars::Contrast)->setValue(5);
    // Two bars are off the middle, so Reset has to restore more than one.
    panel->Bar(ToneBars::Sharpness)->setValue(1);
    panel->Press(CDlg_SaturationContrastSharpen::IdReset);
    for (ToneBars::Bar bar : {ToneBars::Saturation, ToneBars::Contrast, ToneBars::Sharpness})
        EXPECT_EQ(panel->Bar(bar)->value(), ToneBars::kMiddle);
    EXPECT_FALSE(editor->Operator(2).HasEdit());
}

TEST_F(PageEditorTest, APenStrokeMarksTheViewAndKeepsThePenPanelWhenTheViewIsSelectedAgain) {
    Click(1);
    editor->OpenTool(CDlg_Assist::IdPen);
    CDlg_Pen* panel = editor->PenPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->Control(CDlg_Pen::IdSave)->isEnabled());
    // A colour button chooses the rectangle.
    panel->Press(CDlg_Pen::IdBrush);
    // isVisibleTo asks about the combo relative to the panel, independent of whether the windows
    // above are shown.
    EXPECT_TRUE(panel->WidthCombo()->isVisibleTo(panel));
    panel->Press(CDlg_Pen::IdFirstColour + 2);
    EXPECT_EQ(panel->ToolShape(), int(edit::PenShape::Rectangle));
    EXPECT_FALSE(panel->WidthCombo()->isVisibleTo(panel));

    PageView* view = preview->View(1);
    const QPoint centre = view->Zoom().PictureRect().center().toPoint();
    // A deep copy, so that drawing into the view's picture can't reach it.
    const QImage before = view->Picture().copy();
    Drag(view, centre - QPoint(40, 30), centre + QPoint(40, 30));
    EXPECT_TRUE(editor->Operator(1).GetHasDoneFillState());
    EXPECT_TRUE(editor->Views().Modified(1));
    EXPECT_TRUE(panel->Control(CDlg_Pen::IdSave)->isEnabled());
    EXPECT_NE(view->Picture(), before);

    // Away to the other view and back: the pending pen edit brings its panel back.
    Click(2);
    EXPECT_FALSE(panel->isVisible());
    Click(1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->Control(CDlg_Pen::IdSave)->isEnabled());
    panel->Press(CDlg_Pen::IdReset);
    EXPECT_FALSE(editor->Operator(1).GetHasDoneFillState());
    EXPECT_FALSE(panel->Control(CDlg_Pen::IdSave)->isEnabled());
}

TEST_F(PageEditorTest, SavingWithoutAnEditWritesNothingAndSaysSo) {
    const QByteArray left = Bytes(Path(1));
    Click(1);
    // Called directly, since the panels' Save buttons are disabled without an edit.
    EXPECT_FALSE(editor->SaveView(1));
    EXPECT_EQ(CountMessages(Text("MessageBox", "NothingToSave")), 1);
    EXPECT_EQ(Bytes(Path(1)), left);
}

TEST_F(PageEditorTest, APageFileThatVanishedIsReportedOnSaveAndNotWrittenAgain) {
    Click(1);
    editor->OpenTool(CDlg_Assist::IdCrop);
    editor->CropPanel()->Press(CDlg_Crop::IdApply);
    // Removed only after Apply: without the file the crop tool would not have opened, and there
    // would be no edit to save.
    ASSERT_TRUE(QFile::remove(Path(1)));
    host.answer = true;
    editor->CropPanel()->Press(CDlg_Crop::IdSave);
    EXPECT_EQ(CountMessages(Text("MessageBox", "SaveSuccess")), 0);
    bool reported = false;
    // Only the start is compared, so the message may go on after the fixed words.
    for (const QString& message : host.messages)
        reported |= message.startsWith(Text("MessageBox", "Error") + "|" + Text("MessageBox", "FailToSave"));
    EXPECT_TRUE(reported) << host.messages.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(Path(1)));
    // The edit is kept, so the operator can still decide.
    EXPECT_TRUE(editor->Views().Modified(1));
}

TEST_F(PageEditorTest, AWatermarkNeedsItsTextAndIsWrittenIntoThePageWhenApplied) {
    const QByteArray before = Bytes(Path(1));
    Click(1);
    // Set before the tool opens, because the panel takes its starting values from the settings.
    // The numbers are kept as strings.
    host.model.settings.Type = "1";
    host.model.settings.ShowText = "";
    host.model.settings.x = "-20";  // its place: up and left of the centre
    host.model.settings.y = "-25";
    host.model.settings.FontSize = "20";  // small enough to lie wholly on the page there
    editor->OpenTool(CDlg_Assist::IdWatermark);
    CDlg_WaterMark* panel = editor->WatermarkPanel();
    ASSERT_TRUE(panel->isVisible());
    QWidget* apply = panel->Control(CDlg_WaterMark::IdApply);
    // A typed watermark without its text offers nothing to apply; the date needs none.
    EXPECT_FALSE(apply->isEnabled());
    panel->TypeCombo()->setCurrentIndex(int(edit::WatermarkType::Time));
    EXPECT_TRUE(apply->isEnabled());
    panel->TypeCombo()->setCurrentIndex(int(edit::WatermarkType::CustomText));
    panel->TextField()->setText(QStringLiteral("样张 COPY"));
    ASSERT_TRUE(apply->isEnabled());
    // The preview shows it on the view before anything is written.
    EXPECT_TRUE(editor->Operator(1).HasEdit());
    EXPECT_EQ(Bytes(Path(1)), before);

    host.answer = true;
    // Unlike the crop, where Save is a step of its own, Apply here also writes the file.
    panel->Press(CDlg_WaterMark::IdApply);
    EXPECT_EQ(CountMessages(Text("MessageBox", "SaveSuccess")), 1);
    EXPECT_NE(Bytes(Path(1)), before);
    const cv::Mat saved = Read(Path(1))->pixels;
    EXPECT_EQ(saved.size(), cv::Size(kPageWidth, kPageHeight));
    // NORM_L1 adds the differences of all three channels and total() counts pixels, so the limit
    // is an average of one level per channel over the whole page.
    EXPECT_GT(cv::norm(saved, CodedPage(), cv::NORM_L1) / saved.total(), 3.0);
    // Drawn at the place the settings give, in fractions of the page.
    cv::Mat changed;
    cv::absdiff(saved, CodedPage(), changed);
    cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
    // Differences up to 40 are left out, so slight changes from coding the file don't count. Each
    // remaining pixel weighs 1, so m10 / m00 and m01 / m00 are the mean column and row of the ink.
    const cv::Moments ink = cv::moments(changed > 40, true);
    ASSERT_GT(ink.m00, 0.0);
    // An x of -20 percent from the centre is 0.5 - 0.2 = 0.3 of the width, column 360; a y of -25
    // gives 0.25, row 225. The tolerance is 36 columns and 27 rows.
    EXPECT_NEAR(ink.m10 / ink.m00 / kPageWidth, 0.3, 0.03);
    EXPECT_NEAR(ink.m01 / ink.m00 / kPageHeight, 0.25, 0.03);
    EXPECT_EQ(host.model.settings.x, "-20");
    EXPECT_EQ(host.model.settings.y, "-25");
    // The type goes back to its first entry and the setting to "0"; the text is kept.
    EXPECT_EQ(panel->TypeCombo()->currentIndex(), 0);
    EXPECT_EQ(host.model.settings.Type, "0");
    EXPECT_EQ(host.model.settings.ShowText, QStringLiteral("样张 COPY"));
    // With the first type chosen again there is nothing left to apply, so a second press can't
    // draw the mark twice.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(editor->Views().Modified(1));
}

TEST_F(PageEditorTest, AViewWhosePageFileIsMissingGetsNoTool) {
    ASSERT_TRUE(QFile::remove(Path(2)));
    Click(2);
    for (int id : {CDlg_Assist::IdCrop, CDlg_Assist::IdAIFill, CDlg_Assist::IdRotate, CDlg_Assist::IdPen}) {
        editor->OpenTool(id);
        EXPECT_EQ(editor->Operator(2).CurrentMode(), ViewOperator::Mode::None) << id;
    }
    for (QWidget* panel : std::initializer_list<QWidget*>{editor->CropPanel(), editor->AIFillPanel(),
                                                          editor->RotatePanel(), editor->PenPanel()})
        EXPECT_FALSE(panel->isVisible());
    // Neither the click nor the tools may create the missing file.
    EXPECT_FALSE(QFile::exists(Path(2)));
}

TEST_F(PageEditorTest, ALanguageChangeRewordsTheToolBarAndEveryPanel) {
    const QString file = tmp.path() + "/Zweite.xml";
    QFile language(file);
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    // Holds just some of the words; Cancel is not among them, which the last check relies on.
    language.write(R"(<Language>
<Tooltip><Crop>Zuschneiden</Crop><DoCrop>Anwenden</DoCrop><Save>Speichern</Save>
<RotateManual_ToLeft>Nach links</RotateManual_ToLeft><Pen_Brush>Pinsel</Pen_Brush></Tooltip>
<Setting><Saturation>Saettigung</Saturation><KeepCurValue>Behalten</KeepCurValue>
<WaterMark_Type_Time>Datum</WaterMark_Type_Time><FillHole_banjing>Halbmesser</FillHole_banjing></Setting>
<ScanOperator><DoublePage>Doppelseite</DoublePage></ScanOperator>
</Language>)");
    // Closing flushes the text, so that ChangeLanguage reads the whole file.
    language.close();
    const QString cancelBefore = editor->CropPanel()->Button(CDlg_Crop::IdCancel)->text();
    // The watermark's chosen type survives its entries being reworded.
    editor->WatermarkPanel()->TypeCombo()->setCurrentIndex(2);

    host.refresh.ChangeLanguage(host.model.texts, file);

    const auto hasLabel = [](QWidget* panel, const QString& text) {
        for (const QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    EXPECT_EQ(editor->Assist()->Control(CDlg_Assist::IdCrop)->text(), "Zuschneiden");
    EXPECT_EQ(editor->CropPanel()->Button(CDlg_Crop::IdApply)->text(), "Anwenden");
    // ToolPanel is the common base that gives Button(); each panel has its own save id, all
    // reworded by the one Save entry.
    const std::pair<ToolPanel*, int> saveButtons[] = {{editor->CropPanel(), CDlg_Crop::IdSave},
                                                      {editor->AIFillPanel(), CDlg_AIFill::IdSave},
                                                      {editor->RotatePanel(), CDlg_Rotate::IdSave},
                                                      {editor->PenPanel(), CDlg_Pen::IdSave},
                                                      {editor->TonePanel(), CDlg_SaturationContrastSharpen::IdSave}};
    for (const auto& [panel, id] : saveButtons)
        EXPECT_EQ(panel->Button(id)->text(), "Speichern") << panel->objectName().toStdString();
    EXPECT_EQ(editor->RotatePanel()->Button(CDlg_Rotate::IdLeft)->toolTip(), "Nach links");
    EXPECT_EQ(editor->PenPanel()->Button(CDlg_Pen::IdBrush)->text(), "Pinsel");
    EXPECT_TRUE(hasLabel(editor->TonePanel(), "Saettigung"));
    EXPECT_EQ(editor->TonePanel()->KeepBox()->text(), "Behalten");
    EXPECT_EQ(editor->WatermarkPanel()->TypeCombo()->itemText(2), "Datum");
    EXPECT_EQ(editor->WatermarkPanel()->TypeCombo()->currentIndex(), 2);
    // The file gives only "Halbmesser"; the unit is added to it in the panel.
    EXPECT_TRUE(hasLabel(editor->FillHolePanel(), "Halbmesser (mm)"));
    EXPECT_EQ(editor->CurvePanel()->KindCombo()->itemText(0), "Doppelseite");
    // A word the file does not have keeps the one shown before.
    EXPECT_EQ(editor->CropPanel()->Button(CDlg_Crop::IdCancel)->text(), cancelBefore);
}

}  // namespace
}  // namespace qm
