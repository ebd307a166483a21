#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace qm::skin {

// Writes `frames` as a looping animated GIF (giflib). Each frame is reduced to the
// palette of its colours (at most 255 plus one transparent entry; a frame with more
// colours is rejected); fully transparent pixels become the transparent entry.
// `delayCs` is the delay of each frame in hundredths of a second. Returns an error
// text, empty on success.
QString WriteAnimatedGif(const QString& path, const QList<QImage>& frames, int delayCs);

}  // namespace qm::skin
