// quillmere-cli barcodes: the barcode report's recogniser on image files, one line per
// code found ("file<TAB>code"), so it can be checked on real photos of codes.

#include <cstdio>
#include <string>

#include <QString>

#include "command_registry.h"
#include "pipeline/barcode/barcode_report.h"

namespace {

int RunBarcodes(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: quillmere-cli barcodes IMAGE...\n");
        return 2;
    }
    int unreadable = 0;
    int found = 0;
    for (int i = 0; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const qm::ImageCodes codes = qm::RecogniseBarcodes(path);
        if (!codes.readable) {
            std::fprintf(stderr, "quillmere-cli barcodes: cannot read image '%s'\n", argv[i]);
            ++unreadable;
            continue;
        }
        for (const QString& code : codes.codes) {
            std::printf("%s\t%s\n", argv[i], qm::BarcodeDataField(code).constData());
            ++found;
        }
    }
    std::fprintf(stderr, "%d code(s) found in %d file(s)\n", found, argc - unreadable);
    return unreadable > 0 ? 1 : 0;
}

const qm::cli::CommandRegistration registration("barcodes", "barcodes IMAGE...  list the barcodes found on images",
                                                RunBarcodes);

}  // namespace
