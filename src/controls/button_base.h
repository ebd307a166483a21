#pragma once

#include "controls/common_api.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QMenu>

namespace qm {

// Alignment codes of single-line control texts.
enum TextAlign : int {
    AlignLeftTop = 0,
    AlignCentre = 1,
    AlignRightTop = 2,
    AlignCentreTop = 3,
    AlignCentreBottom = 4,
};

// Qt alignment flags of an alignment code; an unknown code centres.
Qt::Alignment AlignmentOfCode(int code);

// Base of the skinned buttons and labels: mouse and focus state, the text attributes,
// painting through an off-screen buffer, and an optional drop-down menu.
//
// A left press sets the pressed state and changes the check state at once: a radio
// control becomes checked, any other control toggles. `clicked` follows on a release
// over the control.
class FButtonBase : public QAbstractButton, public FCommonAPI {
    Q_OBJECT
public:
    explicit FButtonBase(QWidget* parent = nullptr);
    ~FButtonBase() override;

    void SetText(const QString& text);
    void SetTextFont(const QString& face, int pointSize, bool bold);
    void SetTextColor(const QColor& color);
    void SetAlign(int code);
    void SetPlacement(int placement);
    void SetDisabled(bool disabled);
    void SetRadio(bool radio) { m_bRadio = radio; }
    // A left press then opens `menu` under the control; the menu belongs to the caller.
    void AttachMenu(QMenu* menu) { m_menu = menu; }

    bool IsHovered() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    bool HasFocusState() const { return m_bFocus; }
    bool IsRadio() const { return m_bRadio; }
    // Disabled by SetDisabled or because the window (or an ancestor) is disabled.
    bool IsDisabled() const { return m_bDisabled || !isEnabled(); }
    int Align() const { return m_nAlign; }
    int Placement() const { return m_nPlacement; }
    QColor TextColor() const { return m_textColor; }
    // The font of the control's own text (face, size in points, weight).
    QFont TextFont() const;

protected:
    // The class's drawing step, into the off-screen buffer over the client rectangle.
    virtual void DrawControl(QPainter& painter, const QRect& rect) = 0;
    // Draws `text` with the text font and colour by the alignment code, single line.
    void DrawAlignedText(QPainter& painter, const QRect& rect, const QString& text) const;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_bHover = false;
    bool m_bPressed = false;
    bool m_bFocus = false;
    bool m_bRadio = false;
    bool m_bDisabled = false;
    QPointer<QMenu> m_menu;
    QString m_fontFace = QStringLiteral("tahoma");
    int m_nFontSize = 9;
    bool m_bBold = false;
    QColor m_textColor{255, 255, 255};
    int m_nAlign = AlignCentre;
    int m_nPlacement = PlacementStretch;
};

}  // namespace qm
