/*
 * Turns a list of equally sized images into one looping GIF, in two stages. The first stage maps
 * the pixels to indices into a single palette shared by all frames, so the limit of 255 colours
 * applies to the frames together. The file is opened only after that stage has succeeded, so a
 * size or colour error leaves the target path untouched. The second stage sends giflib the screen,
 * the loop extension and then each frame, in that order.
 */
#include "gif_writer.h"

#include <QFile>
#include <QHash>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace qm::skin {
namespace {

// Closes the file on the early error returns; the close error is dropped because the caller
// already gets a text for the first failure.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

}  // namespace

QString WriteAnimatedGif(const QString& path, const QList<QImage>& frames, int delayCs) {
    if (frames.isEmpty()) return QStringLiteral("no frames");
    const QSize size = frames.first().size();

    // One global palette: index 0 is transparent, the frames' colours follow.
    QHash<QRgb, int> index;
    std::vector<GifColorType> colors(1, GifColorType{0, 0, 0});
    std::vector<std::vector<GifByteType>> pixels;
    for (const QImage& frame : frames) {
        if (frame.size() != size) return QStringLiteral("frames differ in size");
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        std::vector<GifByteType> line(size_t(size.width()) * size_t(size.height()));
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const QRgb pixel = row[x];
                int entry = 0;
                // GIF has no partial alpha: 127 becomes the transparent entry, while 128 counts as
                // opaque.
                if (qAlpha(pixel) >= 128) {
                    // Forcing the alpha lets the same RGB at alpha 200 and 255 share one entry.
                    const QRgb opaque = pixel | 0xFF000000u;
                    auto found = index.find(opaque);
                    if (found == index.end()) {
                        // Entry 0 is taken from the start, so the 256th distinct colour fails here
                        // and an index always fits in a byte.
                        if (colors.size() >= 256) return QStringLiteral("more than 255 colours");
                        found = index.insert(opaque, int(colors.size()));
                        colors.push_back(GifColorType{GifByteType(qRed(pixel)), GifByteType(qGreen(pixel)),
                                                      GifByteType(qBlue(pixel))});
                    }
                    entry = found.value();
                }
                line[size_t(y) * size_t(size.width()) + size_t(x)] = GifByteType(entry);
            }
        }
        pixels.push_back(std::move(line));
    }
    // giflib wants a power-of-two map size, and GifMakeMapObject reads all 256 entries.
    colors.resize(256, GifColorType{0, 0, 0});

    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpenFileName(name.constData(), false, &error));
    if (!gif) return QStringLiteral("cannot create %1 (giflib error %2)").arg(path).arg(error);
    // Must precede the screen descriptor, which writes the version header; the extensions below
    // need GIF89.
    EGifSetGifVersion(gif.get(), true);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    const int screen = EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, 0, map);
    GifFreeMapObject(map);
    if (screen == GIF_ERROR) return QStringLiteral("cannot write the screen of %1").arg(path);

    // Loop for ever (the NETSCAPE2.0 application extension).
    const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif.get()) == GIF_ERROR) {
        return QStringLiteral("cannot write the loop of %1").arg(path);
    }
    for (const auto& frame : pixels) {
        GraphicsControlBlock control{};
        // Clears each frame before the next, or old pixels would show through the new frame's
        // transparent ones.
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.DelayTime = delayCs;
        control.TransparentColor = 0;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR ||
            EGifPutImageDesc(gif.get(), 0, 0, size.width(), size.height(), false, nullptr) == GIF_ERROR) {
            return QStringLiteral("cannot write a frame of %1").arg(path);
        }
        for (int y = 0; y < size.height(); ++y) {
            auto* row = const_cast<GifByteType*>(frame.data() + size_t(y) * size_t(size.width()));
            if (EGifPutLine(gif.get(), row, size.width()) == GIF_ERROR) return QStringLiteral("cannot write %1").arg(path);
        }
    }
    // Ownership is given up first so that the deleter cannot close the file a second time.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR) return QStringLiteral("cannot finish %1 (giflib error %2)").arg(path).arg(error);
    return {};
}

}  // namespace qm::skin
