// skin-gen: draws the program's skin pictures into a folder, normally
// build/bin/resource/image. Every picture comes from the drawing code beside this file.

#include "gif_writer.h"
#include "skin_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

// Sends each picture to a file below the root folder and counts the outcome. A failed picture is
// reported and counted but doesn't stop the run, so one bad path still leaves the rest written.
class FileSink : public qm::skin::SkinSink {
public:
    explicit FileSink(QString root) : m_root(std::move(root)) {}

    void Add(const QString& path, const QImage& image) override {
        const QString file = prepare(path);
        // The writer picks the format from the file's suffix, so the path handed in decides
        // between PNG, JPEG, BMP and ICO.
        QImageWriter writer(file);
        if (file.endsWith(".jpg")) writer.setQuality(92);
        // JPEG holds no alpha channel, so these two kinds are flattened to opaque RGB first; PNG
        // and ICO keep their transparency.
        const QImage out = file.endsWith(".jpg") || file.endsWith(".bmp") ? image.convertToFormat(QImage::Format_RGB32) : image;
        if (!writer.write(out)) fail(path, writer.errorString());
        else ++m_written;
    }

    void AddAnimation(const QString& path, const QList<QImage>& frames, int delayCs) override {
        const QString error = qm::skin::WriteAnimatedGif(prepare(path), frames, delayCs);
        if (!error.isEmpty()) fail(path, error);
        else ++m_written;
    }

    int written() const { return m_written; }
    int failures() const { return m_failures; }

private:
    QString prepare(const QString& path) {
        const QString file = m_root + "/" + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        return file;
    }
    void fail(const QString& path, const QString& why) {
        std::fprintf(stderr, "skin-gen: cannot write %s: %s\n", qPrintable(path), qPrintable(why));
        ++m_failures;
    }

    QString m_root;
    int m_written = 0;
    int m_failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because Qt removes the options it knows, such
    // as -platform, from argc.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-gen <output folder>\n");
        return 2;
    }
    FileSink sink(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    qm::skin::BuildSkin(sink);
    std::printf("skin-gen: %d pictures written\n", sink.written());
    // The exit code is 0 when no picture failed, 1 when at least one did and 2 for wrong usage.
    return sink.failures() == 0 ? 0 : 1;
}
