// quillmere-cli deskew IN OUT [--multi] [--margin N]: runs the document detector and the
// rotate-and-crop on any photo, so the detector can be tried on real pictures.

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "command_registry.h"
#include "pipeline/deskew/deskew_file_step.h"
#include "pipeline/deskew/document_detector.h"
#include "imaging/qm/qm.h"

namespace {

const char* DetectMessage(int result) {
    switch (result) {
    case qm::kDetectNoDocument: return "no document found (no bright sheet on a darker background)";
    case qm::kDetectNoSeed: return "no document found (no seed for the region growth)";
    case qm::kDetectNoMemory: return "out of memory";
    default: return "unsupported image";
    }
}

// OUT-1.jpg, OUT-2.jpg, ... (OUT's own extension when it has one).
QString NumberedPath(const QString& out, int number) {
    const QFileInfo info(out);
    const QString ext = info.suffix().isEmpty() ? QStringLiteral("jpg") : info.suffix();
    const QString stem = info.suffix().isEmpty() ? out : out.left(out.size() - ext.size() - 1);
    return QStringLiteral("%1-%2.%3").arg(stem).arg(number).arg(ext);
}

bool WriteCut(const cv::Mat& frame, const qm::DetectedDocument& doc, int margin, const QString& path) {
    cv::Mat page;
    const int result = qm::CutOutDocument(frame, doc.angle, doc.crop, margin, &page);
    if (result != 0) {
        std::fprintf(stderr, "deskew: %s: %s\n", path.toLocal8Bit().constData(),
                     result == 4 ? "the margin leaves nothing of the document" : "rotate and crop failed");
        return false;
    }
    QMIMAGE image = qmImageFromMat(page);
    const int saved = image ? qmSaveImage(image, path, 95) : QM_ERR_ARGUMENT;
    qmReleaseImage(image);
    if (saved != QM_OK) {
        std::fprintf(stderr, "deskew: cannot write %s: %s\n", path.toLocal8Bit().constData(), qmGetLastError());
        return false;
    }
    std::printf("%s: %dx%d, angle %.2f deg\n", path.toLocal8Bit().constData(), page.cols, page.rows,
                doc.angle * 180.0 / 3.14159265358979);
    return true;
}

int RunDeskew(int argc, char** argv) {
    std::vector<std::string> positional;
    bool multi = false;
    int margin = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--multi")) {
            multi = true;
        } else if (!std::strcmp(argv[i], "--margin") && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 100000) {
                std::fprintf(stderr, "deskew: --margin needs a whole number of pixels, not '%s'\n", argv[i]);
                return 2;
            }
            margin = static_cast<int>(value);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "deskew: unknown option '%s'\n", argv[i]);
            return 2;
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: quillmere-cli deskew IN OUT [--multi] [--margin N]\n");
        return 2;
    }
    const std::string& in = positional[0];
    const QString out = QString::fromLocal8Bit(positional[1].c_str());
    cv::Mat frame;
    if (!QFileInfo(QString::fromLocal8Bit(in.c_str())).isFile()) {
        std::fprintf(stderr, "deskew: no such file '%s'\n", in.c_str());
        return 1;
    }
    try {
        frame = cv::imread(in, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
    }
    if (frame.empty()) {
        std::fprintf(stderr, "deskew: cannot read the image '%s'\n", in.c_str());
        return 1;
    }

    if (!multi) {
        qm::DetectedDocument doc;
        const int result = qm::auto_rotate(frame, &doc.angle, &doc.corners, &doc.crop);
        if (result != qm::kDetectOk) {
            std::fprintf(stderr, "deskew: %s\n", DetectMessage(result));
            return 1;
        }
        return WriteCut(frame, doc, margin, out) ? 0 : 1;
    }

    std::vector<qm::DetectedDocument> docs;
    const int result = qm::multiAutoRotate(frame, &docs);
    if (result != qm::kDetectOk) {
        std::fprintf(stderr, "deskew: %s\n", DetectMessage(result));
        return 1;
    }
    int written = 0;
    for (size_t i = 0; i < docs.size(); ++i)
        if (WriteCut(frame, docs[i], margin, NumberedPath(out, static_cast<int>(i) + 1))) ++written;
    std::printf("%d\n", written);
    return written == static_cast<int>(docs.size()) ? 0 : 1;
}

const qm::cli::CommandRegistration registration("deskew", "deskew IN OUT [--multi] [--margin N]", RunDeskew);

}  // namespace
