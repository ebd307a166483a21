#pragma once

#include <QString>

namespace qm {

// The files of an image file imported as a kept-source page of a book: the picture (read
// through the image codec, any supported format, with its resolution) re-encoded as a
// JPEG of `jpegQuality` under a new capture name in "Source", the same file as the
// processed page "Processed/<name>_left.jpg" (both written atomically, together or
// neither), and the thumbnails of both.
// Touches only files, so it runs on a worker thread; the caller records the page.
// Returns the new source path, or an empty text (nothing left behind) when the file is
// no readable image or cannot be written.
QString ImportPageFiles(const QString& bookFolder, const QString& imageFile, int jpegQuality);

}  // namespace qm
