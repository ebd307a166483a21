// job-windows: shows the export, batch, import-option and print dialogs and the waiting
// window over a sample book and runs every export through the real job, saving pictures
// of the windows.
//
//   job-windows OUTDIR [--pages N]
//
// OUTDIR receives export-dialog-*.png, waiting-*.png and the exported documents. Meant
// for looking at the windows as the operator sees them (run it under xvfb-run).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <cstdio>

#include "controls/message_box.h"
#include "core/base/program_folder.h"
#include "jobs/export/page_file.h"
#include "jobs/export/page_list_export.h"
#include "jobs/runner/job_modes.h"
#include "jobs/runner/job_operator.h"
#include "jobs/ui/dlg_batch_params.h"
#include "jobs/ui/dlg_export.h"
#include "jobs/ui/dlg_load_files_setting.h"
#include "jobs/ui/dlg_print.h"
#include "jobs/ui/dlg_waitting.h"
#include "jobs/ui/export_jobs.h"
#include "library/model/app_model.h"

namespace {

// Answers the file and folder questions itself; every other question is answered no.
struct DemoOperator : qm::AbsentOperator {
    // Must end with a slash, because file names are appended to it directly.
    QString folder;
    // Collects the paths the job offers or opens, for the summary line printed after the run.
    QStringList produced;
    QString ChooseSaveFile(const QString&, const QString& start, const QString&) override {
        // Keeps the suggested file name but moves it into this run's folder.
        return folder + QFileInfo(start).fileName();
    }
    QString ChooseFolder(const QString&, const QString&) override { return folder; }
    void OfferToOpen(const QString& path) override { produced << path; }
    void OpenPath(const QString& path) override { produced << path; }
    // Answers true without waiting for anyone, so the job goes on; the question is left in the
    // printed output.
    bool Ask(const QString& title, const QString& text, bool) override {
        std::printf("  asked: %s | %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        return true;
    }
};

// The height is one and a half times the width. The last of the 18 lines stands at 140 + 17 * 60 =
// 1160, which still fits the 1200 rows of a page 800 wide.
void WritePage(const QString& path, int index, int width) {
    cv::Mat page(width * 3 / 2, width, CV_8UC3, cv::Scalar(236, 240, 242));
    for (int line = 0; line < 18; ++line)
        cv::putText(page, "Page " + std::to_string(index) + " line " + std::to_string(line + 1) + " of the sample text",
                    {60, 140 + line * 60}, cv::FONT_HERSHEY_DUPLEX, 1.2, cv::Scalar::all(30), 2, cv::LINE_AA);
    QFile file(path);
    // The two 300s are passed along with the picture to the encoder. If the file cannot be opened
    // the page is left out without a message.
    if (file.open(QIODevice::WriteOnly)) file.write(qm::EncodePageImage(qm::PageFile::Kind::Jpeg, page, 300, 300, 90));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: job-windows OUTDIR [--pages N]\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    // The third argument is read as the count whatever the second one says. atoi gives 0 for text
    // that is no number, and the lower bound turns that into 1 page.
    const int pages = argc > 3 ? std::max(1, atoi(argv[3])) : 6;
    // Creates OUTDIR as well, which the window pictures saved further down need.
    QDir().mkpath(out + "library");

    qm::AppModel model;
    model.texts.LoadLanguage(qm::ResourcePath("Language/English.xml"));
    model.settings.OutputDir = out + "library/";
    qm::BookNode* category = model.tree.CreateNode("Archive", qm::NodeCategory, nullptr, "c1");
    qm::BookNode* book = model.tree.CreateNode("Parish register", qm::NodeBook, category, "b1");
    const QString bookFolder = model.tree.NodeFolderPath(book);
    for (int i = 1; i <= pages; ++i) {
        // Pads the number to three digits: page 7 becomes 2026_007.
        const QString name = QString("2026_%1").arg(i, 3, 10, QChar('0'));
        WritePage(bookFolder + "Source/" + name + ".jpg", i, 1600);
        // Each source picture has two processed halves with their own page numbers: source 3 has 5
        // on the left and 6 on the right.
        WritePage(bookFolder + "Processed/" + name + "_left.jpg", i * 2 - 1, 800);
        WritePage(bookFolder + "Processed/" + name + "_right.jpg", i * 2, 800);
        qm::PageRecord* page = model.tree.AddImage(name + ".jpg", book, book->name, true, false, false, 0, 1, 0, 0);
        page->ticked = true;
    }

    // The batch panel's parameter dialogs, the import options and the print dialog.
    {
        qm::CDlg_BatchProcess_ClrMode colour(model.texts);
        colour.Choose(1004);
        qm::CDlg_BatchProcess_Rotate rotate(model.texts);
        rotate.Choose(1002);
        qm::CDlg_BatchProcess_Crop crop(model.texts);
        crop.Choose(qm::CDlg_BatchProcess_Crop::IdSetWhite);
        qm::CDlg_BatchProcess_BDQ tone(model.texts);
        qm::CDlg_LoadFilesSetting load(model);
        // Replaced by an empty function so that showing the dialog cannot write settings through
        // it.
        load.saveSettings = [] {};
        // There is at least one page, so this is a name the loop above has written to.
        qm::CDlg_Print print(model.texts, bookFolder + "Processed/2026_001_left.jpg");
        const std::pair<QWidget*, const char*> shots[] = {{&colour, "batch-colour"}, {&rotate, "batch-rotate"},
                                                          {&crop, "batch-crop"},     {&tone, "batch-tone"},
                                                          {&load, "load-files-setting"}, {&print, "print-dialog"}};
        for (const auto& [window, name] : shots) {
            window->show();
            // The windows are shown without a modal loop, so pending events are handled here to
            // let each one be laid out and painted before it is grabbed.
            QApplication::processEvents();
            window->grab().save(out + QString::fromLatin1(name) + ".png");
            window->hide();
        }
    }

    // The export dialog, once per export type.
    for (int type : {0, 1, 2}) {
        // The type goes into the settings before the dialog is built on the model, and each type
        // gets a fresh dialog. The runs below use 0 for pictures, 1 for PDF and 2 for text
        // recognition.
        model.settings.ExportType = QString::number(type);
        model.settings.ExportDirectory = out + "exports";
        qm::CDlg_Export dialog(model);
        dialog.saveSettings = [] {};
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(out + QString("export-dialog-%1.png").arg(type));
    }

    // Every export through the real job in the waiting window.
    qm::JobModeTable table;
    // One table serves all runs. The jobs get the sample book through the first function, and the
    // empty second one stands where a save would go.
    qm::ConnectExportJobModes(table, model, [book] { return book; }, [] {});
    // `type`, `image` and `ocr` are written as text into ExportType, Image and OcrSaveType before
    // the run.
    struct Run {
        const char* name;
        int type, image, ocr;
        const char* languages;
    };
    // Among the runs of type 0, image 0 is JPEG and 4 is TIFF. Among those of type 2, ocr 0, 1, 2
    // and 3 are docx, xlsx, txt and pdf. The number has no bearing on the name of a run of another
    // type.
    const Run runs[] = {{"pdf", 1, 0, 0, ""},     {"jpg", 0, 0, 0, ""},          {"tiff", 0, 4, 0, ""},
                        {"ocr-txt", 2, 0, 2, "English"}, {"ocr-docx", 2, 0, 0, "English"}, {"ocr-xlsx", 2, 0, 1, "English"},
                        {"ocr-pdf", 2, 0, 3, "English,ChinesePRC"}};
    for (const Run& run : runs) {
        model.settings.ExportType = QString::number(run.type);
        model.settings.Image = QString::number(run.image);
        model.settings.OcrSaveType = QString::number(run.ocr);
        qm::SetSessionOcrLanguage(run.languages);
        // A new operator per run keeps its list of produced files apart from the others. It is
        // declared before the window that points to it, so it outlives that window.
        DemoOperator op;
        op.folder = out + "exports/" + run.name + "/";
        QDir().mkpath(op.folder);
        qm::CDlg_Waitting window(model.texts, model.settings.LanguageMode);
        window.SetModeTable(&table);
        window.SetOperator(&op);
        window.SetJob(qm::JobModeExportAll);
        window.SetFinalHold(400);
        int shot = 0;
        QTimer grabber;
        // Fires inside the event loop that exec() runs below. At most 40 pictures are saved per
        // run, numbered 00 to 39, and ticks while the window is hidden save nothing.
        QObject::connect(&grabber, &QTimer::timeout, [&] {
            if (window.isVisible() && shot < 40)
                window.grab().save(out + QString("waiting-%1-%2.png").arg(run.name).arg(shot++, 2, 10, QChar('0')));
        });
        // Text recognition runs are pictured once a second and the others every 150 ms, so the 40
        // pictures cover about 40 s or 6 s.
        grabber.start(run.type == 2 ? 1000 : 150);
        QElapsedTimer clock;
        clock.start();
        // Blocks until the waiting window closes; the result and the text are read from it
        // afterwards.
        window.exec();
        std::printf("%s: %.1f s, result %d, text '%s', produced %s\n", run.name, clock.elapsed() / 1000.0, window.JobResult(),
                    window.WaitText().toUtf8().constData(), op.produced.join(", ").toUtf8().constData());
    }
    // The status is 0 whatever the runs gave; their results are found in the printed lines.
    return 0;
}
