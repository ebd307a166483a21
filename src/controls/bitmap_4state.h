#pragma once

#include "controls/common_api.h"

#include <array>

class QPainter;

namespace qm {

// Four pictures (normal, hover, down, disabled) for owner-drawn parts that are not
// buttons, such as the delete icon of a list row.
class FBitmap_4State : public FCommonAPI {
public:
    enum State : int { Normal = 0, Hover = 1, Down = 2, Disabled = 3 };

    void SetPictures(const QString& normal, const QString& hover, const QString& down, const QString& disabled);
    const QPixmap& Picture(int state) const;
    QSize Size() const;
    // Draws the state's picture placed in `rect` (fit placement by default).
    void Draw(QPainter& painter, const QRect& rect, int state, int placement = PlacementFit) const;

private:
    std::array<QPixmap, 4> m_pictures;
};

}  // namespace qm
