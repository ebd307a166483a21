#pragma once

// The seal tool's rules for a seal picture file: which files are taken, and the factor
// its size is divided by when the seal box is first placed on the live picture.

#include <QString>

namespace qm {

enum class SealFileCheck { Ok, BadFormat, Unreadable };

// Only .jpg, .png and .bmp files (any case) are taken; the file must then be readable
// as an image (through the image codec, by content).
SealFileCheck CheckSealFile(const QString& path);

// The message for a refused file: "图片格式错误" or "印章图片导入失败"; empty for Ok.
QString SealFileMessage(SealFileCheck check);

// The factor the seal's width and height are divided by, from its width in pixels:
// >= 3001 -> 10, 2001...2999 -> 7, 1001...1999 -> 5, 501...999 -> 2, <= 499 -> 1.
int SealSizeFactor(int width);

}  // namespace qm
