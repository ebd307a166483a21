#include "core/base/stored_number.h"

#include <limits>

namespace qm {
namespace {

// One parser for both text forms: `at(i)` yields the code unit at i, or 0 past the end.
template <typename At>
int ParseStoredInt(At at) {
    size_t i = 0;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (isBlank(at(i))) ++i;
    bool negative = false;
    if (at(i) == u'-' || at(i) == u'+') negative = at(i++) == u'-';
    long long value = 0;
    for (char16_t c = at(i); c >= u'0' && c <= u'9'; c = at(++i)) {
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

int TextToInt(const QString& text) {
    const auto size = static_cast<size_t>(text.size());
    return ParseStoredInt([&](size_t i) -> char16_t { return i < size ? text[qsizetype(i)].unicode() : u'\0'; });
}

int TextToInt(const char* text) {
    if (!text) return 0;
    // The scan stops at the first non-digit, so it never reads past the terminator.
    return ParseStoredInt([text](size_t i) -> char16_t { return static_cast<unsigned char>(text[i]); });
}

}  // namespace qm
