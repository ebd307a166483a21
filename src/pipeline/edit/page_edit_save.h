#pragma once

// Writing an edited view back into the page's files, below the windows: view 0 over the
// page's source file, view 1 / 2 over its processed "_left" / "_right" file, each encoded
// by its file's extension (a captured source is a ".jpg", so JPEG; a source imported as
// ".png" stays PNG, since the codec refuses a file whose content disagrees with its name). The file is replaced atomically with the page's
// resolution, and its thumbnail is made again.

#include <QString>

#include <opencv2/core.hpp>

namespace qm {

enum class EditSaveResult {
    Saved,
    NoImage,        // nothing edited to write; nothing written
    BadView,        // not 0, 1 or 2
    PageMissing,    // the page file is gone (deleted while the editor was open); not written elsewhere
    WriteFailed,    // the encoder or the disk failed; the old file is untouched
};

struct EditSaveOutcome {
    EditSaveResult result = EditSaveResult::NoImage;
    QString path;               // the file written (or that would have been)
    QString error;              // why not, for the operator
    bool thumbnailMade = false; // the page is saved even when its thumbnail could not be made
};

// The file a view's edit is written to.
QString EditTargetPath(int view, const QString& bookFolder, const QString& pagePath);

// Writes `image` as the view's page file. `dpiX`/`dpiY` 0 keep the resolution the file
// records now. `jpegQuality` 1...100 for JPEG files.
EditSaveOutcome SavePageEditFile(int view, const QString& bookFolder, const QString& pagePath, const cv::Mat& image,
                                 int dpiX = 0, int dpiY = 0, int jpegQuality = 90);

// The same for a known target file (must exist).
EditSaveOutcome SaveEditedFile(const QString& target, const cv::Mat& image, int dpiX, int dpiY, int jpegQuality);

}  // namespace qm
