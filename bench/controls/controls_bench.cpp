// Painting a skinned button through its off-screen buffer with pictures decoded once,
// against decoding the picture on every paint (what the controls avoid). Prints the
// time of each and their ratio, both measured in this run.

#include "controls/button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

#include "core/base/memory_policy.h"

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("button.png");
    {
        QImage picture(36, 36, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(47, 128, 237));
        painter.drawRoundedRect(QRectF(1, 1, 34, 34), 5, 5);
        painter.end();
        picture.save(path);
    }
    qm::FButton button;
    button.resize(36, 36);
    button.SetPictures(path, path, path, path);
    QImage target(36, 36, QImage::Format_ARGB32_Premultiplied);
    const int rounds = 3000;

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i) button.render(&target);
    const double paintUs = clock.nsecsElapsed() / 1000.0 / rounds;

    clock.restart();
    for (int i = 0; i < rounds; ++i) {
        const QImage decoded = QImageReader(path).read();
        QPainter painter(&target);
        painter.drawImage(0, 0, decoded);
    }
    const double decodeUs = clock.nsecsElapsed() / 1000.0 / rounds;

    std::printf("figure: button_paint %.1f us\n", paintUs);
    std::printf("figure: decode_and_draw_reference %.1f us\n", decodeUs);
    std::printf("figure: button_paint_vs_decode %.3f ratio\n", paintUs / decodeUs);
    return 0;
}
