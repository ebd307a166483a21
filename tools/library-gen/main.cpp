// quillmere-library-gen: writes a library of drawn books for trying out the browse view.
//   quillmere-library-gen PROGRAM_DIR [--books N] [--pages N] [--no-barcodes]
// PROGRAM_DIR receives Config.xml (OutputDir = PROGRAM_DIR/library); start the program
// with QUILLMERE_PROGRAM_DIR=PROGRAM_DIR.
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "library/model/app_model.h"
#include "library_fixture.h"

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while the application object is built, so the variable has to
    // be in place before the next line. A value already set is passed back unchanged; without one
    // the drawing needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: quillmere-library-gen PROGRAM_DIR [--books N] [--pages N] [--no-barcodes]\n");
        return 2;
    }
    qm::LibraryFixtureOptions options;
    QString dir;
    // The `++i` consumes an option's value, so the number is not taken for the folder. Text that
    // is no number gives 0, and a later folder argument replaces an earlier one.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--books" && i + 1 < args.size()) options.books = args[++i].toInt();
        else if (args[i] == "--pages" && i + 1 < args.size()) options.pagesPerBook = args[++i].toInt();
        else if (args[i] == "--no-barcodes") options.barcodes = false;
        else dir = args[i];
    }
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        std::fprintf(stderr, "quillmere-library-gen: cannot use folder '%s'\n", qPrintable(dir));
        return 1;
    }
    qm::AppModel model;
    model.Load(QDir(dir).filePath("Config.xml"));
    // Set after Load, so this folder stands whatever the loaded configuration holds, and before
    // MakeFixtureLibrary, which writes below it and saves the model.
    model.settings.OutputDir = QDir(dir).absoluteFilePath("library") + '/';
    QString error;
    if (!qm::MakeFixtureLibrary(model, options, &error)) {
        std::fprintf(stderr, "quillmere-library-gen: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("library with %d book(s) of %d page(s) in %s\n", options.books, options.pagesPerBook,
                qPrintable(model.settings.OutputDir));
    return 0;
}
