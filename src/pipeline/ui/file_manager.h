#pragma once

#include <QString>

namespace qm {

// Shows a file selected in the desktop's file manager through the freedesktop
// FileManager1 interface on the session bus; where no file manager offers it, opens the
// file's folder instead. Never blocks: the answer of the bus is awaited in the event loop.
void ShowInFileManager(const QString& path);

}  // namespace qm
