#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// The font families the program asks for by name and the installed faces that stand in
// for them. The windows name "Tahoma" / "tahoma" for their texts and "微软雅黑" (and its
// English name "Microsoft YaHei") for Chinese captions; on Linux these come from the
// DejaVu and WenQuanYi Micro Hei packages. Every stand-in list ends with a face that
// holds Chinese, so a Chinese word drawn in "Tahoma" still finds its glyphs.
struct FontStandIn {
    QString requested;
    QStringList candidates;  // in order of preference
};

const std::vector<FontStandIn>& FontStandIns();

// The installed faces (of `installedFamilies`, compared without case) that stand in for
// `requested`, in order of preference; empty for a family that has no stand-ins or none
// of which is installed.
QStringList ResolveFontStandIns(const QString& requested, const QStringList& installedFamilies);

// Registers the stand-ins with Qt's font matching (QFont substitutions), so that every
// QFont naming a requested family draws with an installed face. Call once at start-up,
// after the QApplication exists and before the first window is built. Returns the
// requested families that found no installed stand-in (for the log; empty normally).
QStringList InstallFontStandIns();

}  // namespace qm
