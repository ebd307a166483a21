#pragma once

#include <QString>

namespace qm {

// A skin picture of the program folder: SkinPath("SystemButton/close_normal.png") is
// <program data>/resource/image/SystemButton/close_normal.png.
QString SkinPath(const QString& relative);

}  // namespace qm
