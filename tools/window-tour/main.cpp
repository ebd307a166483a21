// window-tour: starts the main window on a sample library, clicks every toolbar button
// and options-menu item in each view mode, and saves pictures of the window and of every
// dialog that opens. Meant for looking at the main window as the operator sees it (run
// it under Xvfb with QUILLMERE_PROGRAM_DIR set to a scratch folder).
//
//   window-tour OUTDIR

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <cstdio>

#include "app/ui/control_ids.h"
#include "library/ui/dlg_option.h"
#include "app/ui/main_window.h"
#include "capture/ui/dlg_camera.h"
#include "core/base/program_folder.h"
#include "imaging/codec/image_codec.h"
#include "library/paths/page_paths.h"
#include "library/ui/dlg_tree.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

using namespace qm;

namespace {

// Ends in a slash, set once in main before the first picture, so that Save can append a file name
// directly.
QString g_out;
// Shared by the calls in main and by the dialog timer, so the file numbers follow the order in
// which pictures were taken.
int g_shot = 0;

// Prefixes the running number, padded to two digits, so the first call with "scan-view" writes
// "00-scan-view.png". A name used twice therefore doesn't overwrite the earlier picture. The grab
// renders the widget itself, so a dialog lying over the window doesn't appear in the window's
// picture.
void Save(QWidget* widget, const QString& name) {
    const QString path = g_out + QString("%1-%2.png").arg(g_shot++, 2, 10, QChar('0')).arg(name);
    widget->grab().save(path);
    std::printf("  picture %s\n", qPrintable(QFileInfo(path).fileName()));
}

// Runs the event loop for at least `ms` milliseconds. main never calls exec(), so painting and
// timers depend on this pumping, or on the nested loop of an open modal dialog.
void Settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Writes a synthetic page whose text names the page number and the half, so a picture shows which
// file was loaded. An empty `side` marks the whole page.
void WriteHalf(const QString& path, int index, const char* side) {
    // Rows come first: 1000 wide and 1500 high. The sixteen baselines run from 140 to 140 + 15 *
    // 80 = 1340, inside the page.
    cv::Mat page(1500, 1000, CV_8UC3, cv::Scalar(236, 240, 242));
    for (int line = 0; line < 16; ++line)
        cv::putText(page, "Page " + std::to_string(index) + side + " line " + std::to_string(line + 1), {60, 140 + line * 80},
                    cv::FONT_HERSHEY_DUPLEX, 1.6, cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    QDir().mkpath(QFileInfo(path).path());
    codec::CodecError error;
    codec::WriteImageFile(QFile::encodeName(path).toStdString(), page, 300, 300, 90, error);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-tour OUTDIR\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + '/';
    QDir().mkpath(g_out);

    CVelloraDlg window;
    QStringList messages;
    // Set before Initialise, so that messages raised during start-up are recorded too.
    window.showMessage = [&](const QString& title, const QString& text, bool) {
        messages << title + " | " + text;
        std::printf("  message: %s | %s\n", qPrintable(title), qPrintable(text));
        return false;  // never leaves the program
    };
    window.Initialise(WritablePath("Config.xml"));
    window.runBookWizard = [] { return false; };
    window.runOutputFolderDialog = [] { return true; };
    window.Model().settings.OutputDir = WritablePath("library/");
    window.resize(1600, 1000);
    window.show();
    Settle(1500);

    // Any dialog that opens is pictured and closed.
    QTimer closer;
    // A modal dialog keeps its caller blocked in a nested event loop, where this timer still
    // fires. reject() ends that loop and lets the tour go on. Stacked dialogs are handled one per
    // tick, starting with the active one.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Dialogs without an object name share the name "dialog"; the number from Save keeps
            // their files apart.
            Save(dialog, dialog->objectName().isEmpty() ? QStringLiteral("dialog") : dialog->objectName());
            dialog->reject();
        }
    });
    closer.start(700);
    window.optionsDialogOpened = [](CDlg_Option& dialog) {
        dialog.show();
        Settle(300);
        Save(&dialog, QStringLiteral("options-dialog"));
    };
    window.runPrintDialog = [](const QString& file) { std::printf("  print %s\n", qPrintable(file)); };
    window.openHelpFile = [](const QString& file) { std::printf("  open %s\n", qPrintable(file)); };
    // Captured by reference: set it before clicking IdOptions, and the menu hook returns it as the
    // operator's choice.
    int menuChoice = 0;
    window.runOptionsMenu = [&](const std::vector<std::pair<int, QString>>& items, QPoint) {
        for (const auto& [id, text] : items) std::printf("  menu %d %s\n", id, qPrintable(text));
        return menuChoice;
    };

    // A sample book of three pages with both halves.
    BookTree& tree = window.Model().tree;
    BookNode* root = tree.AddNode("Books", NodeRoot, nullptr, "r");
    BookNode* book = tree.AddNode("Sample book", NodeBook, tree.AddNode("Sample category", NodeCategory, root, "c"), "b");
    const QString folder = tree.NodeFolderPath(book);
    for (int i = 0; i < 3; ++i) {
        // Names run from 0001.jpg to 0003.jpg. Only the third page gets 2 instead of 0 in the
        // argument after the three flags.
        PageRecord* page = tree.AddImage(QString("%1.jpg").arg(i + 1, 4, 10, QChar('0')), book, "Sample book", true, false,
                                         false, i == 2 ? 2 : 0, 1, 0, 1);
        // Five images are written per page: the whole page, then a processed and a source half for
        // each side.
        WriteHalf(page->path, i + 1, "");
        for (const auto& [side, name] : {std::pair{PageSide::Left, "L"}, std::pair{PageSide::Right, "R"}}) {
            WriteHalf(PageProcessedPath(folder, page->path, side), i + 1, name);
            WriteHalf(PageSourceHalfPath(folder, page->path, side), i + 1, name);
        }
    }
    window.SaveModel();
    // The nodes were added after the window was shown, so the panel is told to read the tree
    // again.
    window.TreePanel()->Reload();

    // Does nothing when the window has no button for `id`. The printed mode is the one before the
    // click. click() runs the handler directly, so if that opens a modal dialog it returns only
    // after the timer has rejected it.
    const auto click = [&](int id, const char* what) {
        auto* button = window.Button(id);
        if (!button) return;
        std::printf("%s: click %d (mode %d)\n", what, id, window.ViewModeValue());
        button->click();
        Settle(400);
    };
    // IdMinimise comes last because each pass over this list is followed by showNormal() and a
    // resize, which bring the window back to picture size.
    const int toolbar[] = {IdPreviousPage, IdNextPage,    IdZoomIn,   IdZoomOut,      IdFit,    IdActualSize,
                           IdRotateLeft,   IdRotateRight, IdOcr,      IdFlattenAgain, IdPrint,  IdGreyMode,
                           IdColourMode,   IdTreeSwitch,  IdTreeSwitch, IdMinimise};

    std::printf("scan view\n");
    Save(&window, "scan-view");
    for (int id : toolbar) click(id, "scan");
    window.showNormal();
    window.resize(1600, 1000);

    std::printf("browse view, empty book\n");
    window.OnHome();
    Settle();
    Save(&window, "browse-view-start");
    // Selecting the book gives the second pass over the toolbar pages to work on; the picture
    // before it shows the view without that selection.
    window.TreePanel()->SelectNode(book);
    Settle(800);
    Save(&window, "browse-view-pages");
    for (int id : toolbar) click(id, "browse");
    window.showNormal();
    window.resize(1600, 1000);
    Settle();
    Save(&window, "browse-view-after-clicks");

    std::printf("assist mode\n");
    window.PageList()->SelectNextPage();
    click(IdAssist, "browse");
    Save(&window, "assist-mode");
    for (int id : {IdPreviousPage, IdNextPage, IdZoomIn, IdFit}) click(id, "assist");
    Save(&window, "assist-mode-after-clicks");
    click(IdClose, "assist");

    std::printf("options menu\n");
    // The last entry is the first language, since language items are numbered from
    // kLanguageItemBase by their position in the list.
    for (int item : {1064, 1072, 1066, 1067, CVelloraDlg::kLanguageItemBase}) {
        menuChoice = item;
        click(IdOptions, "menu");
    }
    const QStringList languages = window.LanguageTitles();
    const int chinese = int(languages.indexOf(QStringLiteral("中文")));
    // indexOf gives -1 for a missing title, and the language steps are then skipped. At index 2,
    // for example, the item would be kLanguageItemBase + 2.
    if (chinese >= 0) {
        menuChoice = CVelloraDlg::kLanguageItemBase + chinese;
        click(IdOptions, "menu");
        Save(&window, "browse-view-chinese");
        // Item 1064 was already chosen in the loop above; here it runs again with the other
        // language selected.
        menuChoice = 1064;
        click(IdOptions, "menu");
        menuChoice = CVelloraDlg::kLanguageItemBase + int(languages.indexOf(QStringLiteral("English")));
        click(IdOptions, "menu");
    }

    std::printf("home, start scan, close\n");
    click(IdStartScan, "browse");
    click(IdSwitchView, "scan");
    click(IdSwitchView, "browse");
    click(IdHome, "scan");
    click(IdClose, "browse");
    Save(&window, "scan-view-after-close");
    menuChoice = 1068;
    click(IdOptions, "menu");  // exit is asked and refused
    // The visible state shows whether the window survived the refused exit.
    std::printf("%d messages; window %s\n", int(messages.size()), window.isVisible() ? "still open" : "closed");
    // The result doesn't depend on what the tour met: messages and pictures are left for the
    // reader to judge. Only a wrong argument count returns 2.
    return 0;
}
