#include "library/tree/node_names.h"

#include <algorithm>

namespace qm {

bool IsSafeNodeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar(0)) return false;
    }
    return true;
}

QString MakeCreateTime(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d_%03d", d.year(), d.month(), d.day(), h.hour(), h.minute(),
                             h.second(), h.msec());
}

QString PathFileName(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString PathBaseName(const QString& path) {
    // One backward scan up to the last separator: a library load calls this per page.
    const QChar* const data = path.constData();
    qsizetype end = path.size(), i = path.size();
    bool dotSeen = false;
    for (; i > 0; --i) {
        const char16_t c = data[i - 1].unicode();
        if (c == u'/' || c == u'\\') break;
        if (c == u'.' && !dotSeen) {
            end = i - 1;
            dotSeen = true;
        }
    }
    return QString(data + i, end - i);
}

}  // namespace qm
