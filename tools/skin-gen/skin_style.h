#pragma once

#include <QColor>

namespace qm::skin {

// The colours of the skin: neutral dark greys that sit with the program's own fills
// (70, 80, 83 grey), one blue accent for "pressed" and "selected", red only for closing
// and deleting.
namespace colour {
inline const QColor TitleBand(34, 34, 34);
inline const QColor Body(50, 50, 50);
inline const QColor Border(88, 88, 88);
inline const QColor Separator(24, 24, 24);
inline const QColor Glyph(214, 214, 214);
inline const QColor GlyphStrong(255, 255, 255);
inline const QColor GlyphDisabled(108, 108, 108);
inline const QColor HoverFill(255, 255, 255, 34);
inline const QColor HoverEdge(255, 255, 255, 60);
inline const QColor Accent(47, 128, 237);
inline const QColor AccentDark(31, 96, 190);
inline const QColor AccentLight(96, 164, 246);
inline const QColor AccentTint(47, 128, 237, 70);
inline const QColor Danger(204, 52, 40);
inline const QColor DangerDark(150, 34, 26);
inline const QColor Warm(245, 190, 70);
inline const QColor Warning(240, 158, 40);
inline const QColor ButtonFace(70, 70, 70);
inline const QColor Paper(236, 234, 228);
}  // namespace colour

}  // namespace qm::skin
