// manual-gen: typesets the operator's manual from its Markdown text into a PDF, and draws
// the scanning-guidelines picture from its text. The build runs it for every language
// into the program folder's resource/doc.
//
//   manual-gen pdf SOURCE.md OUTPUT.pdf FONT_FAMILY
//   manual-gen picture SOURCE.md OUTPUT.jpg FONT_FAMILY

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

namespace {

// Dots per inch: an A4 page, 210 mm wide, is about 2480 units across.
constexpr int kPdfResolution = 300;

// An empty file still counts as read. On failure `text` keeps its old value.
bool ReadText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Both outputs share this setup and differ only in point size: 11 for the PDF pages, 16 for the
// picture.
void Prepare(QTextDocument& document, const QString& markdown, const QString& family, int pointSize) {
    QFont font(family);
    font.setPointSize(pointSize);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(QStringLiteral("h1 { color: #1f4e79; } h2 { color: #1f4e79; }"));
    document.setMarkdown(markdown);
}

// The PDF is written beside the target and renamed into place when complete.
bool WritePdf(const QString& markdown, const QString& output, const QString& family) {
    const QString partial = output + QStringLiteral(".part");
    {
        // The inner block ends the writer's life, and with it the open file, before the rename
        // below.
        QPdfWriter writer(partial);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        // The first line serves as the title without its heading marks: "# User guide" becomes
        // "User guide".
        writer.setTitle(markdown.section(u'\n', 0, 0).remove(u'#').trimmed());
        writer.setCreator(QStringLiteral("Quillmere Book Scanner"));
        QTextDocument document;
        Prepare(document, markdown, family, 11);
        document.print(&writer);
    }
    // QFile::rename does not overwrite, so an old target has to go first. The result of the
    // removal is ignored because there may be no old file; the rename decides success.
    QFile::remove(output);
    return QFile::rename(partial, output);
}

// The text is laid out before the image is made, because its height is known only once the width
// is fixed.
bool WritePicture(const QString& markdown, const QString& output, const QString& family) {
    QTextDocument document;
    Prepare(document, markdown, family, 16);
    document.setTextWidth(1100);
    // 1100 units of text and 50 on either side make the width of 1200; the extra 100 in height
    // leaves the same 50 above and below.
    QImage picture(1200, int(document.size().height()) + 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.translate(50, 50);
    document.drawContents(&painter);
    painter.end();
    QSaveFile file(output);
    // QSaveFile replaces the target only in commit, so a failed open or encoding leaves an
    // existing picture as it was.
    return file.open(QIODevice::WriteOnly) && picture.save(&file, "JPG", 92) && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments are the program name and the four operands; the mode is checked here, so
    // below everything but "pdf" means "picture".
    if (args.size() != 5 || (args[1] != "pdf" && args[1] != "picture")) {
        std::fprintf(stderr, "usage: manual-gen pdf|picture SOURCE.md OUTPUT FONT_FAMILY\n");
        return 2;
    }
    QString markdown;
    if (!ReadText(args[2], markdown)) {
        std::fprintf(stderr, "manual-gen: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    const bool written = args[1] == "pdf" ? WritePdf(markdown, args[3], args[4]) : WritePicture(markdown, args[3], args[4]);
    if (!written) {
        std::fprintf(stderr, "manual-gen: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
