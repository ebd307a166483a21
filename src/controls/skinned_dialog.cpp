/*
 * Builds a fixed-size frameless dialog whose skinned controls share one rendered background
 * pixmap. The constructor creates the close button, title, icon and tip, passes each the address
 * of m_background through BorrowBackground, and then fills that pixmap with RenderBackground. A
 * later size change renders it again from resizeEvent, and paintEvent only copies it to the
 * window. Derived dialogs get further controls from MakeTextButton and MakeLabel, which pass on
 * the same background.
 */
#include "controls/skinned_dialog.h"

#include <QKeyEvent>
#include <QPainter>

#include "core/texts/text_table.h"
#include "controls/button.h"
#include "controls/common_api.h"
#include "controls/window_drag.h"
#include "controls/picture_ctrl.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"

namespace qm {
namespace {

// Height of the title label in pixels; TipRect starts 12 pixels below it, at y = 45.
constexpr int kTitleBand = 33;

}  // namespace

// MakeLabel runs in this list before m_background is constructed, because members initialise in
// declaration order. It may pass on the pixmap's address but must not read the pixmap.
SkinnedDialog::SkinnedDialog(QWidget* parent, QSize size)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_close(new FButton(this)),
      m_title(MakeLabel(IdTitle, QString())),
      m_icon(new FPictureCtrl(this)),
      m_tipPicture(new FPictureCtrl(this)),
      m_tip(MakeLabel(IdTip, QString())),
      m_backgroundPicture(FCommonAPI::LoadPicture(SkinPath(QStringLiteral("bg/bg_small.png")))) {
    // The size comes first because the close button, the title and TipRect are all placed from
    // width().
    setFixedSize(size);
    new WindowDrag(this);  // the whole frameless dialog moves it
    m_close->setProperty("controlId", int(IdClose));
    m_close->SetPictures(SkinPath(QStringLiteral("SystemButton/close_normal.png")),
                         SkinPath(QStringLiteral("SystemButton/close_hover.png")),
                         SkinPath(QStringLiteral("SystemButton/close_down.png")), QString());
    m_close->setFocusPolicy(Qt::NoFocus);
    const QPixmap& closePicture = m_close->PictureAt(FButton::PicNormal);
    // Without a picture the button still gets a usable 24 × 24 area. In a dialog 480 wide such a
    // button sits at x = 455, and the title is 419 wide, ending 4 pixels before it.
    m_close->resize(closePicture.isNull() ? QSize(24, 24) : closePicture.deviceIndependentSize().toSize());
    m_close->move(width() - m_close->width() - 1, 1);
    connect(m_close, &FButton::clicked, this, &QDialog::reject);
    BorrowBackground(m_close);

    m_icon->setProperty("controlId", int(IdIcon));
    m_icon->SetPicture(SkinPath(QStringLiteral("logo.ico")));
    m_icon->setGeometry(8, 8, 18, 18);
    BorrowBackground(m_icon);
    m_title->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events fall through the title to the dialog, so a drag can also start on the title
    // text.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setGeometry(32, 0, m_close->x() - 36, kTitleBand);

    m_tipPicture->SetPicture(SkinPath(QStringLiteral("tooltip/light.png")));
    m_tipPicture->setGeometry(TipRect().left(), TipRect().top(), 24, 24);
    BorrowBackground(m_tipPicture);
    m_tip->SetSingleLine(false);
    m_tip->SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setGeometry(TipRect().adjusted(30, 2, 0, 0));
    m_tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    RenderBackground();
}

QRect SkinnedDialog::TipRect() const { return QRect(16, kTitleBand + 12, width() - 32, 52); }

// The button comes back with a size but no position or connection; the caller supplies both.
FButton* SkinnedDialog::MakeTextButton(int id, const QString& text) {
    auto* button = new FButton(this);
    button->setProperty("controlId", id);
    button->SetPictures(SkinPath(QStringLiteral("Button/normal.png")), SkinPath(QStringLiteral("Button/hover.png")),
                        SkinPath(QStringLiteral("Button/down.png")), SkinPath(QStringLiteral("Button/disabled.png")));
    button->SetTextFont(QStringLiteral("Tahoma"), 10, false);
    button->SetTextColor(Qt::white);
    button->SetText(text);
    button->resize(88, 28);
    BorrowBackground(button);
    return button;
}

FStatic* SkinnedDialog::MakeLabel(int id, const QString& text) {
    auto* label = new FStatic(this);
    label->setProperty("controlId", id);
    label->SetLabelFont(QStringLiteral("Tahoma"), 10, false);
    label->SetLabelColor(Qt::white);
    label->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->SetText(text);
    BorrowBackground(label);
    return label;
}

// A control that is not an FCommonAPI is left alone. The address is that of the member itself, so
// it stays valid when RenderBackground assigns a new pixmap.
void SkinnedDialog::BorrowBackground(QWidget* control) {
    if (auto* skinned = dynamic_cast<FCommonAPI*>(control)) skinned->SetBackgroundSource(&m_background, this);
}

void SkinnedDialog::SetTitle(const QString& title) {
    m_title->SetText(title);
    setWindowTitle(title);
}

// The text is stored after expansion, so Tip() returns real line breaks.
void SkinnedDialog::SetTip(const QString& tip) {
    m_tipText = ExpandLineBreaks(tip, QStringLiteral("\n"));
    m_tip->SetText(m_tipText);
}

void SkinnedDialog::SetTipVisible(bool visible) {
    m_tipPicture->setVisible(visible);
    m_tip->setVisible(visible);
}

void SkinnedDialog::RenderBackground() {
    m_background = FCommonAPI::RenderDialogBackground(*this, m_backgroundPicture);
    update();
}

void SkinnedDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The comparison uses device-independent pixels, so a high-resolution pixmap is not rendered
    // again at an unchanged size.
    if (m_background.deviceIndependentSize().toSize() != size()) RenderBackground();
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void SkinnedDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would press the default button on Enter and reject on Escape. Accepting the keys
    // here stops both and keeps them from reaching the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qm
