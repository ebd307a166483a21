/*
 * Keeps one fixed table of family names with ordered replacement fonts, built on first use, and
 * feeds it to Qt. InstallFontStandIns reads the installed families once, filters each table row
 * through ResolveFontStandIns and registers what is left.
 */
#include "imaging/fonts/font_families.h"

#include <QFont>
#include <QFontDatabase>

namespace qm {

const std::vector<FontStandIn>& FontStandIns() {
    static const std::vector<FontStandIn> standIns = [] {
        const QStringList latin{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
        const QStringList chinese{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                  QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans")};
        return std::vector<FontStandIn>{
            {QStringLiteral("Tahoma"), latin},
            {QStringLiteral("tahoma"), latin},
            {QStringLiteral("微软雅黑"), chinese},
            {QStringLiteral("Microsoft YaHei"), chinese},
        };
    }();
    return standIns;
}

QStringList ResolveFontStandIns(const QString& requested, const QStringList& installedFamilies) {
    QStringList resolved;
    for (const FontStandIn& standIn : FontStandIns()) {
        // This comparison minds case, which is why the table holds both "Tahoma" and "tahoma".
        if (standIn.requested != requested) continue;
        for (const QString& candidate : standIn.candidates) {
            // With "dejavu sans" and "Noto Sans CJK SC" installed, "Tahoma" gives "DejaVu Sans",
            // then "Noto Sans CJK SC": order and spelling come from the table.
            if (installedFamilies.contains(candidate, Qt::CaseInsensitive)) resolved.append(candidate);
        }
    }
    return resolved;
}

QStringList InstallFontStandIns() {
    const QStringList installed = QFontDatabase::families();
    QStringList unresolved;
    for (const FontStandIn& standIn : FontStandIns()) {
        const QStringList faces = ResolveFontStandIns(standIn.requested, installed);
        if (faces.isEmpty()) {
            unresolved.append(standIn.requested);
            continue;
        }
        QFont::insertSubstitutions(standIn.requested, faces);
    }
    return unresolved;
}

}  // namespace qm
