#pragma once

#include "controls/button_base.h"

#include <QFont>

#include <array>

namespace qm {

// A text label with its own font, colour and alignment. A link label opens its own
// text (a web address or a file) with the desktop's handler when it is clicked.
class FStatic : public FButtonBase {
    Q_OBJECT
public:
    explicit FStatic(QWidget* parent = nullptr);

    // Face, size in points, bold (drawn as the heaviest weight), italic, underline.
    void SetLabelFont(const QString& face, double pointSize, bool bold, bool italic = false, bool underline = false);
    void SetLabelColor(const QColor& color);
    void SetAlignment(Qt::Alignment alignment);
    void SetSingleLine(bool singleLine);
    void SetLink(bool link);

    const QFont& LabelFont() const { return m_font; }
    QColor LabelColor() const { return m_color; }
    Qt::Alignment Alignment() const { return m_alignment; }
    bool IsSingleLine() const { return m_bSingleLine; }
    bool IsLink() const { return m_bLink; }
    // The drawing flags: the alignment plus single line, vertical centring and an
    // ellipsis for a single-line label, word wrapping otherwise.
    int TextFlags() const;

    QSize sizeHint() const override;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont m_font;
    QColor m_color{0, 0, 0};
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_bSingleLine = true;
    bool m_bLink = false;
};

// A radio-like label whose text colour follows hover and checked state, with a bar
// along its bottom while checked (the colour-mode indicators).
class FStatic_ColorMode : public FButtonBase {
    Q_OBJECT
public:
    explicit FStatic_ColorMode(QWidget* parent = nullptr);

    // Colours for (hovered, checked): (no, no), (no, yes), (yes, no), (yes, yes).
    void SetColors(const QColor& normal, const QColor& checked, const QColor& hover, const QColor& hoverChecked);
    QColor CurrentColor() const;
    QColor ColorFor(bool hovered, bool checked) const;

    static constexpr int kBarHeight = 3;

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    std::array<QColor, 4> m_colors;
};

// A label with a normal and a hover text colour.
class FStatic_withStateColor : public FButtonBase {
    Q_OBJECT
public:
    explicit FStatic_withStateColor(QWidget* parent = nullptr);

    void SetColors(const QColor& normal, const QColor& hover);
    QColor CurrentColor() const { return IsHovered() ? m_hover : m_normal; }

protected:
    void DrawControl(QPainter& painter, const QRect& rect) override;

private:
    QColor m_normal{128, 128, 128};
    QColor m_hover{0, 0, 0};
};

}  // namespace qm
