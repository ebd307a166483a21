#include "library/tree/node_names.h"

#include <limits>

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

int TextToInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

int TextToInt(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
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
