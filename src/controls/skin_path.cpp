#include "controls/skin_path.h"

#include "app/base/program_folder.h"

namespace qm {

QString SkinPath(const QString& relative) { return ResourcePath(QStringLiteral("image/") + relative); }

}  // namespace qm
