// The curve panel on a rendered book photo: dots found automatically (job 8), one moved
// with the mouse, and flattening along them (job 13) gives other pages than before. The
// seal tool: files it refuses with their messages, the size of the first seal box, the
// size bar's floor, and what a capture's seal composition receives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include "editor_host.h"
#include "core/base/app_message.h"
#include "editing/ui/curve_panel.h"
#include "editing/ui/page_editor.h"
#include "editing/ui/seal_tool.h"
#include "editing/ui/view_operator.h"
#include "imaging/codec/image_codec.h"
#include "imaging/scene/book_scene.h"
#include "library/model/app_model.h"
#include "library/paths/page_paths.h"
#include "pipeline/finishing/seal_composition.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"
#include "pipeline/ui/page_view.h"

namespace qm {
namespace {

using namespace codec;
using editor_test::Mouse;
using editor_test::StandInHost;


// Makes the parent folder first, since a fresh temporary library has none, and returns whether the
// image was written.
bool Write(const QString& path, const cv::Mat& image) {
    QDir().mkpath(QFileInfo(path).path());
    CodecError error;
    return WriteImageFile(QFile::encodeName(path).toStdString(), image, 300, 300, 92, error);
}

// An unreadable file gives an empty Mat, which callers test with empty().
cv::Mat Read(const QString& path) {
    CodecError error;
    const auto decoded = ReadImageFile(QFile::encodeName(path).toStdString(), error);
    return decoded ? decoded->pixels : cv::Mat();
}

// Flattens twice into the same left page file, once with the dots as found and once after a drag,
// and compares the two results.
TEST(CurvePanel, MovingADotAndFlatteningAlongTheCurveChangesThePages) {
    QTemporaryDir tmp;
    StandInHost host;
    host.model.Load(tmp.path() + "/Config.xml");
    host.model.settings.OutputDir = tmp.path() + "/lib/";
    host.state.viewMode = ViewBrowse;
    BookTree& tree = host.model.tree;
    BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
    BookNode* book = tree.CreateNode("Book", NodeBook, tree.CreateNode("Cat", NodeCategory, root, "t1"), "t2");
    PageRecord* page = tree.AddImage("p00.jpg", book, "Book", true, false, false, 0, 1, 0, 0);
    const QString folder = tree.NodeFolderPath(book);
    scene::BookSceneParams params;
    params.outputSize = {1600, 1200};
    params.seed = 7;
    params.unevenLight = false;
    // Only the source photo is written here, so the left page read below has to come from
    // flattening.
    ASSERT_TRUE(Write(PageSourcePath(folder, page->path), scene::renderBookScene(params).image));
    host.selected = book;

    CDlg_ImgPreview preview;
    preview.resize(1400, 800);
    CDlg_FileList list(host);
    list.SetPreview(&preview);
    list.SetBook(book);
    // Declared last and so destroyed first, before the list and the preview it points to.
    PageEditor editor(&preview, &list, host);
    preview.show();
    list.ShowPage(page);

    // Opening finds the dots (job 8) and shows them on the source view.
    editor.OpenCurve();
    CDlg_ImgOperator_AlphaBK* panel = editor.CurvePanel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(preview.SourceViewShown());
    ViewOperator& op = editor.Operator(CDlg_ImgPreview::ViewSource);
    ASSERT_TRUE(op.IsCurving());
    ASSERT_TRUE(op.Dots().Usable()) << host.messages.join("\n").toStdString();
    EXPECT_EQ(panel->Kind(), CDlg_ImgOperator_AlphaBK::DoublePage);
    EXPECT_FALSE(panel->Control(CDlg_ImgOperator_AlphaBK::IdFlatten)->isEnabled());

    // Flatten is disabled until New Curve is pressed, so the two are pressed in this order, here
    // and again after the drag.
    panel->Press(CDlg_ImgOperator_AlphaBK::IdNewCurve);
    ASSERT_TRUE(panel->Control(CDlg_ImgOperator_AlphaBK::IdFlatten)->isEnabled());
    panel->Press(CDlg_ImgOperator_AlphaBK::IdFlatten);
    const QString left = ProcessedLeftPath(folder, page->path);
    const cv::Mat first = Read(left);
    ASSERT_FALSE(first.empty());

    // Drag the middle dot of the top edge 60 screen pixels down.
    PageView* view = preview.View(CDlg_ImgPreview::ViewSource);
    // The view gets its picture while events are processed; without it the dot can't be mapped to
    // the screen. The wait gives up after 10 seconds.
    QElapsedTimer waited;
    waited.start();
    while (!view->HasPicture() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(view->HasPicture());
    panel->Press(CDlg_ImgOperator_AlphaBK::IdMoveDot);
    const auto& top = op.Dots().Curve(CurveKind::Top);
    ASSERT_GE(top.size(), 3u);
    // Copied by value, because top may refer to the operator's own dots, which the drag changes.
    const cv::Point2f dot = top[top.size() / 2];
    // Dots are in pixels of the full photo, while the view may hold a reduced picture. If that
    // were 800 wide for the 1600 wide photo, the factor would be 0.5 and a dot at x = 1000 would
    // sit at 500 in the picture.
    const double toPicture = double(view->Picture().width()) / view->FullSize().width();
    const QPoint at = view->FromPicture(QPointF(dot.x * toPicture, dot.y * toPicture)).toPoint();
    Mouse(view, QEvent::MouseButtonPress, at);
    Mouse(view, QEvent::MouseMove, at + QPoint(0, 30));
    Mouse(view, QEvent::MouseMove, at + QPoint(0, 60));
    Mouse(view, QEvent::MouseButtonRelease, at + QPoint(0, 60));
    const auto& moved = op.Dots().Curve(CurveKind::Top);
    ASSERT_EQ(moved.size(), top.size());
    // The drag was 60 screen pixels and the limit is 30 photo pixels, which leaves room for the
    // view's zoom.
    EXPECT_GT(moved[moved.size() / 2].y, dot.y + 30);

    panel->Press(CDlg_ImgOperator_AlphaBK::IdNewCurve);
    panel->Press(CDlg_ImgOperator_AlphaBK::IdFlatten);
    const cv::Mat second = Read(left);
    ASSERT_FALSE(second.empty());
    // absdiff throws on pictures of different sizes, so the sizes are compared first; a changed
    // size already counts as a difference.
    bool differs = first.size() != second.size();
    if (!differs) {
        cv::Mat difference;
        cv::absdiff(first, second, difference);
        differs = cv::mean(difference)[0] > 2.0;
    }
    EXPECT_TRUE(differs);
    EXPECT_TRUE(page->PaperType);
}

// Plays the view for the seal tool: the hooks read and set box and shown, and collect the
// messages. They capture this, so tool is declared last and destroyed before the members they use.
struct SealToolTest : ::testing::Test {
    QTemporaryDir tmp;
    QStringList messages;
    QRect box;
    bool shown = false;
    std::unique_ptr<CDlg_AddStempel> tool;

    void SetUp() override {
        CDlg_AddStempel::Hooks hooks;
        hooks.sealBox = [this] { return box; };
        hooks.setSealBox = [this](const QRect& b, bool s) {
            box = b;
            shown = s;
        };
        hooks.message = [this](const QString& text) { messages << text; };
        tool = std::make_unique<CDlg_AddStempel>(nullptr, std::move(hooks));
    }
    // Writes the bytes as they are; the QFile closes on return, so the content is on disk before
    // the path is used.
    QString File(const QString& name, const QByteArray& content) const {
        const QString path = tmp.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
    // Draws a red ring on white; an empty path tells that writing failed.
    QString Seal(const QString& name, int width, int height) const {
        const QString path = tmp.filePath(name);
        cv::Mat seal(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::circle(seal, {width / 2, height / 2}, std::min(width, height) / 3, cv::Scalar(0, 0, 220), 6);
        return Write(path, seal) ? path : QString();
    }
};

TEST_F(SealToolTest, RefusedFilesAreToldAndLeaveNoSeal) {
    const QString good = Seal("good.png", 300, 300);
    struct Case {
        QString path;
        QString message;
    };
    QFile png(good);
    png.open(QIODevice::ReadOnly);
    const QByteArray pngBytes = png.readAll();
    // The .gif holds the good seal's PNG bytes, so it is the name that gets it refused. A wrong
    // extension and undecodable content have different messages.
    for (const Case& c : {Case{File("seal.gif", pngBytes), QStringLiteral("图片格式错误")},
                          Case{File("seal.txt", "words"), QStringLiteral("图片格式错误")},
                          Case{File("seal.png", "not a picture at all"), QStringLiteral("印章图片导入失败")},
                          Case{File("empty.bmp", QByteArray()), QStringLiteral("印章图片导入失败")}}) {
        // A good seal first: a refused file still deletes it.
        ASSERT_TRUE(tool->Import(good));
        // Each case expects exactly one message, so whatever the good import left is dropped.
        messages.clear();
        EXPECT_FALSE(tool->Import(c.path)) << c.path.toStdString();
        EXPECT_EQ(messages, QStringList{c.message}) << c.path.toStdString();
        EXPECT_FALSE(tool->HasSeal());
        EXPECT_FALSE(shown);
        SealCompositionState state;
        tool->FillSealState(state);
        EXPECT_TRUE(state.seal.empty());
        EXPECT_FALSE(state.sealEnabled);
    }
}

TEST_F(SealToolTest, TheFirstBoxIsTheSealDividedByItsWidthsFactor) {
    // The factor follows from the width, and integer division drops the rest: 2001 / 7 = 285 and
    // 700 / 7 = 100, 3001 / 10 = 300, 800 / 2 = 400, while 400 stays as it is.
    struct Case {
        int width, height;
        QSize box;
    };
    // 2000 pixels lies between the ranges and keeps its full size; 2001 is divided by 7.
    for (const Case& c : {Case{2000, 800, {2000, 800}}, Case{2001, 700, {285, 100}}, Case{3001, 1000, {300, 100}},
                          Case{400, 200, {400, 200}}, Case{800, 600, {400, 300}}}) {
        ASSERT_TRUE(tool->Import(Seal(QStringLiteral("seal%1.png").arg(c.width), c.width, c.height)));
        EXPECT_EQ(box, QRect(CDlg_AddStempel::kBoxOrigin, c.box)) << c.width;
        EXPECT_TRUE(shown);
        EXPECT_EQ(tool->SizePercent(), CDlg_AddStempel::kInitialPercent);
    }
    // The size bar scales the box from its place and never goes below 10 %.
    box.moveTo(300, 40);
    // The percentage counts from the seal's own 800 x 600, not from the current 400 x 300 box, so
    // repeated changes don't add up.
    tool->SetSizePercent(100);
    EXPECT_EQ(box, QRect(300, 40, 800, 600));
    tool->SetSizePercent(3);
    EXPECT_EQ(tool->SizePercent(), 10);
    EXPECT_EQ(box.size(), QSize(80, 60));
}

TEST_F(SealToolTest, TheShowBoxSwitchesTheCompositionAndAsksForASealFirst) {
    tool->SetShown(true);
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先导入图片印章")});
    EXPECT_FALSE(tool->Shown());
    ASSERT_TRUE(tool->Import(Seal("s.png", 600, 600)));
    SealCompositionState state;
    tool->FillSealState(state);
    EXPECT_TRUE(state.sealEnabled);
    EXPECT_TRUE(state.sealShown);
    EXPECT_EQ(state.seal.cols, 600);
    tool->SetShown(false);
    EXPECT_FALSE(shown);
    // The same state is filled again: a sealEnabled left over from the first call would fail here.
    tool->FillSealState(state);
    EXPECT_FALSE(state.sealEnabled);
    tool->DeleteSeal();
    EXPECT_FALSE(tool->HasSeal());
    // The box is cleared through the setSealBox hook.
    EXPECT_TRUE(box.isNull());
}

}  // namespace
}  // namespace qm
