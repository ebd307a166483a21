/*
 * Checks node names one UTF-16 unit at a time, for path safety and for characters that cannot be
 * stored, and formats a time as the identity text of a node.
 */
#include "library/tree/node_names.h"

namespace qm {

bool IsSafeNodeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar(0)) return false;
    }
    return true;
}

bool HasUnstorableCharacters(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD || c == 0xFFFE || c == 0xFFFF) return true;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= name.size() || !QChar::isLowSurrogate(name[i + 1].unicode())) return true;
            const char32_t code = QChar::surrogateToUcs4(c, name[i + 1].unicode());
            // The mask drops the plane and the lowest bit: 0x1FFFE and 0x1FFFF both give 0xFFFE,
            // and so do the last two codes of each higher plane.
            if ((code & 0xFFFE) == 0xFFFE) return true;  // U+1FFFE, U+1FFFF, ...
            // Steps over the low half of the pair; the next pass would otherwise take it for a
            // lone surrogate.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        } else if (c >= 0xFDD0 && c <= 0xFDEF) {
            return true;
        }
    }
    return false;
}

bool IsNewNodeName(const QString& name) { return IsSafeNodeName(name) && !HasUnstorableCharacters(name); }

QString MakeCreateTime(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d_%03d", d.year(), d.month(), d.day(), h.hour(), h.minute(),
                             h.second(), h.msec());
}

}  // namespace qm
