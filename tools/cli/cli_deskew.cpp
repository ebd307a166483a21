// quillmere-cli deskew IN OUT [--multi] [--margin N]: runs the document detector and the
// rotate-and-crop on any photo, so the detector can be tried on real pictures.

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_registry.h"
#include "imaging/codec/image_codec.h"
#include "imaging/engine/image_io.h"
#include "output_paths.h"
#include "pipeline/deskew/deskew_file_step.h"
#include "pipeline/deskew/document_detector.h"

namespace {

// Called only for results other than kDetectOk; a code without its own case gets the general text.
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
    // The suffix is the part after the last dot: "scan.png" with number 2 has a stem of 8 - 3 - 1
    // = 4 characters and gives "scan-2.png", while "scan" with number 1 gives "scan-1.jpg".
    const QFileInfo info(out);
    const QString ext = info.suffix().isEmpty() ? QStringLiteral("jpg") : info.suffix();
    const QString stem = info.suffix().isEmpty() ? out : out.left(out.size() - ext.size() - 1);
    return QStringLiteral("%1-%2.%3").arg(stem).arg(number).arg(ext);
}

constexpr int kJpegQuality = 95;

// The page cut out of the photo; empty (with the reason printed) when the cut fails.
cv::Mat Cut(const cv::Mat& frame, const qm::DetectedDocument& doc, int margin, const QString& path) {
    // A failed cut is reported here and returned as an empty image, so the caller can skip this
    // page and go on with the others.
    cv::Mat page;
    const int result = qm::CutOutDocument(frame, doc.angle, doc.crop, margin, &page);
    if (result != 0) {
        std::fprintf(stderr, "deskew: %s: %s\n", path.toLocal8Bit().constData(),
                     result == 4 ? "the margin leaves nothing of the document" : "rotate and crop failed");
        return {};
    }
    return page;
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
            // A rest after the digits, as in "12px", is refused. The upper limit also keeps the
            // value within int for the cast below.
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
    // With --multi the output names depend on how many documents are found, so their check has to
    // wait until after detection.
    if (!multi && !qm::cli::CheckOutputs("deskew", {in}, {positional[1]})) return 2;
    // The same loading path as the other commands: the extension must match the content,
    // the file must be whole and within the pixel budget; the resolution is kept.
    std::string error;
    const auto photo = qm::engine::ReadPageImage(in, &error);
    if (!photo) {
        std::fprintf(stderr, "deskew: cannot read the image '%s': %s\n", in.c_str(), error.c_str());
        return 1;
    }
    // Only a reference into photo, which must therefore stay alive until the pages have been cut.
    const cv::Mat& frame = photo->bgr;

    std::vector<qm::DetectedDocument> docs;
    std::vector<QString> paths;
    if (!multi) {
        qm::DetectedDocument doc;
        const int result = qm::auto_rotate(frame, &doc.angle, &doc.corners, &doc.crop);
        if (result != qm::kDetectOk) {
            std::fprintf(stderr, "deskew: %s\n", DetectMessage(result));
            return 1;
        }
        docs.push_back(doc);
        paths.push_back(out);
    } else {
        const int result = qm::multiAutoRotate(frame, &docs);
        if (result != qm::kDetectOk) {
            std::fprintf(stderr, "deskew: %s\n", DetectMessage(result));
            return 1;
        }
        // Same index as docs, with numbers from 1. A number belongs to the document, not to the
        // written file: if the second of three cannot be cut, the files end in -1 and -3.
        for (size_t i = 0; i < docs.size(); ++i) paths.push_back(NumberedPath(out, static_cast<int>(i) + 1));
        std::vector<std::string> outputs;
        for (const QString& path : paths) outputs.emplace_back(path.toLocal8Bit().constData());
        if (!qm::cli::CheckOutputs("deskew", {in}, outputs)) return 2;
    }

    // Every page that could be cut is written, all together or none.
    std::vector<qm::codec::ImageToWrite> pages;
    // The index in docs of each entry in pages, needed because skipped documents shift the two
    // lists. After a failed second cut, pages[1] belongs to docs[2].
    std::vector<size_t> written;
    for (size_t i = 0; i < docs.size(); ++i) {
        cv::Mat page = Cut(frame, docs[i], margin, paths[i]);
        if (page.empty()) continue;
        pages.push_back({paths[i].toLocal8Bit().constData(), page});
        written.push_back(i);
    }
    qm::codec::CodecError writeError;
    // With no page cut there is nothing to write; the call is skipped and the final comparison
    // yields the failure status.
    if (!pages.empty() && !qm::codec::WriteImageFiles(pages, photo->dpiX, photo->dpiY, kJpegQuality, writeError)) {
        std::fprintf(stderr, "deskew: %s; nothing written\n", writeError.text.c_str());
        return 1;
    }
    for (size_t k = 0; k < pages.size(); ++k) {
        const qm::DetectedDocument& doc = docs[written[k]];
        // The detector's angle is in radians; 0.05 is printed as 2.86 degrees.
        std::printf("%s: %dx%d, angle %.2f deg\n", pages[k].path.c_str(), pages[k].image.cols, pages[k].image.rows,
                    doc.angle * 180.0 / 3.14159265358979);
    }
    // The last line on standard output is the number of pages written, which can be lower than the
    // number of documents detected.
    if (multi) std::printf("%zu\n", pages.size());
    // One document that could not be cut makes the status 1, even though the other pages have been
    // written.
    return pages.size() == docs.size() ? 0 : 1;
}

// Its constructor runs during static initialisation and passes on the name, the help line and the
// function to run.
const qm::cli::CommandRegistration registration("deskew", "deskew IN OUT [--multi] [--margin N]", RunDeskew);

}  // namespace
