// qmcam: lists the cameras of the imaging library and takes stills from them.
//   qmcam list
//   qmcam still INDEX FILE [--size WxH] [--dpi N]
#include "imaging/qm/qm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kDefaultDpi = 400;  // the settings' DPIX and DPIY defaults

// Returns the exit code itself, so a caller can write `return usage()`. A bad command line gives
// 2, a camera or save failure 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: qmcam list\n"
                 "       qmcam still INDEX FILE [--size WxH] [--dpi N]\n");
    return 2;
}

// Expects one format bit; a combined mask falls to "?".
const char* formatName(int bit)
{
    switch (bit) {
    case QM_FORMAT_YUYV: return "YUYV";
    case QM_FORMAT_MJPEG: return "MJPEG";
    case QM_FORMAT_NV12: return "NV12";
    default: return "?";
    }
}

int list()
{
    const int count = qmGetDevCount();
    for (int i = 0; i < count; ++i) {
        // A camera that cannot be opened still gets its line under its own index, the one `still`
        // takes, and the listing goes on.
        const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, i);
        if (!dev) {
            std::printf("%d\t(cannot open: %s)\n", i, qmGetLastError());
            continue;
        }
        char friendly[128] = "", display[128] = "";
        qmGetDevFriendlyName(dev, friendly, sizeof friendly);
        qmGetDevDisplayName(dev, display, sizeof display);
        std::printf("%d\t%s\t%s\n", i, friendly, display);
        const int bits = qmGetSubtype(dev);
        for (int bit : {QM_FORMAT_YUYV, QM_FORMAT_MJPEG, QM_FORMAT_NV12}) {
            // The sign is tested first because a negative result such as -1 has its high bits set
            // and could pass the mask test for formats that were never reported.
            if (bits < 0 || !(bits & bit))
                continue;
            std::printf("\tformat %d %s:", bit, formatName(bit));
            for (int r = 0; r < qmGetResolutionCountEx(dev, bit); ++r)
                std::printf(" %dx%d", qmGetResolutionWidthEx(dev, bit, r), qmGetResolutionHeightEx(dev, bit, r));
            std::printf("\n");
        }
        // Each device is released before the next is opened.
        qmReleaseDevice(dev);
    }
    return 0;
}

// The fourth conversion catches trailing text: "1920x1080" fills three items and passes, while
// "1920x1080p" fills four and "1920x" only two, so both fail. Zero and negative sizes fail as
// well.
bool parseSize(const char* text, int& width, int& height)
{
    char x = 0;
    char rest = 0;
    return std::sscanf(text, "%d%c%d%c", &width, &x, &height, &rest) == 3 && (x == 'x' || x == 'X') && width > 0 &&
           height > 0;
}

// The format and resolution index of a size: Motion-JPEG first, then the others.
bool findSize(QMDEVICE dev, int width, int height, int& format, int& index)
{
    // A width of 0 means that no size was asked for; the first resolution of the first format
    // offered is then taken. A given size has to match exactly.
    const int bits = qmGetSubtype(dev);
    for (int bit : {QM_FORMAT_MJPEG, QM_FORMAT_YUYV, QM_FORMAT_NV12}) {
        if (bits < 0 || !(bits & bit))
            continue;
        for (int r = 0; r < qmGetResolutionCountEx(dev, bit); ++r)
            if ((width == 0 && r == 0) ||
                (qmGetResolutionWidthEx(dev, bit, r) == width && qmGetResolutionHeightEx(dev, bit, r) == height)) {
                format = bit;
                index = r;
                return true;
            }
        // Without a size the search ends at the first format the camera offers, even if that
        // format lists no resolutions.
        if (width == 0)
            break;
    }
    return false;
}

int still(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    char* end = nullptr;
    const long deviceIndex = std::strtol(argv[2], &end, 10);
    // Leftover characters after the number, as in "1a", make `*end` non-zero and the index
    // invalid.
    if (*end || deviceIndex < 0)
        return usage();
    const char* file = argv[3];
    // The size stays 0x0 unless --size is given, which findSize reads as a free choice.
    int width = 0, height = 0, dpi = kDefaultDpi;
    for (int a = 4; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--size") && a + 1 < argc) {
            if (!parseSize(argv[++a], width, height))
                return usage();
        } else if (!std::strcmp(argv[a], "--dpi") && a + 1 < argc) {
            dpi = std::atoi(argv[++a]);
            // atoi gives 0 for text that is no number, so the lower bound rejects that too. The
            // upper bound is the largest 16-bit value.
            if (dpi < 1 || dpi > 65535)
                return usage();
        } else {
            return usage();
        }
    }
    // Checked while the index is still a long, so the cast to int below cannot cut off a large
    // value.
    if (deviceIndex >= qmGetDevCount()) {
        std::fprintf(stderr, "qmcam: no camera %ld (see qmcam list)\n", deviceIndex);
        return 1;
    }
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, int(deviceIndex));
    if (!dev) {
        std::fprintf(stderr, "qmcam: cannot open camera %ld: %s\n", deviceIndex, qmGetLastError());
        return 1;
    }
    int format = 0, index = 0;
    // From here on the device is open, and every way out has to release it.
    if (!findSize(dev, width, height, format, index)) {
        std::fprintf(stderr, "qmcam: camera %ld has no size %dx%d (see qmcam list)\n", deviceIndex, width, height);
        qmReleaseDevice(dev);
        return 1;
    }
    int status = qmStartPreview(dev, nullptr, nullptr, 0, 0, index, format, 0, 0, index, 2);
    // A still is requested only if the preview started; a null image therefore covers both
    // failures.
    QMIMAGE image = status == QM_OK ? qmGetImageFromDev(dev) : nullptr;
    if (!image) {
        std::fprintf(stderr, "qmcam: no still: %s\n", qmGetLastError());
        qmReleaseDevice(dev);
        return 1;
    }
    qmStopPreview(dev);
    qmSetImageProperty(image, QM_IMAGE_DPI_X, dpi);
    qmSetImageProperty(image, QM_IMAGE_DPI_Y, dpi);
    // The status is kept for the exit code, so image and device are released whether or not the
    // save worked.
    status = qmSaveImage(image, file);
    if (status != QM_OK)
        std::fprintf(stderr, "qmcam: %s\n", qmGetLastError());
    else
        std::printf("%s\t%dx%d\t%d dpi\n", file, qmGetImageProperty(image, QM_IMAGE_WIDTH),
                    qmGetImageProperty(image, QM_IMAGE_HEIGHT), dpi);
    qmReleaseImage(image);
    qmReleaseDevice(dev);
    return status == QM_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && !std::strcmp(argv[1], "list"))
        return list();
    // The whole argv is passed on, which is why still() finds INDEX at 2 and FILE at 3.
    if (argc >= 2 && !std::strcmp(argv[1], "still"))
        return still(argc, argv);
    return usage();
}
