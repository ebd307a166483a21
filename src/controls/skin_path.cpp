/*
 * Puts image/ before a skin-relative name and lets ResourcePath turn it into a full path.
 */
#include "controls/skin_path.h"

#include "core/base/program_folder.h"

namespace qm {

QString SkinPath(const QString& relative) { return ResourcePath(QStringLiteral("image/") + relative); }

}  // namespace qm
