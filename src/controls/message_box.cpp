/*
 * Builds a frameless modal message box and runs it on the GUI thread, whichever thread asks for
 * it. Show stores the texts and options in the box's fields and starts it; showEvent then calls
 * applyFields, which turns the fields into labels, an icon, sizes and positions. The layout ends
 * by rendering one background pixmap, which the dialog paints and its controls receive as their
 * background source. Fields changed while the box is open have no effect until applyFields runs
 * again.
 */
#include "controls/message_box.h"

#include "controls/button.h"
#include "controls/common_api.h"
#include "controls/control_texts.h"
#include "controls/picture_ctrl.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"
#include "controls/window_drag.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace qm {
namespace {

constexpr int kTitleBand = 33;
constexpr int kPadding = 20;
constexpr int kIconSize = 32;
constexpr int kIconGap = 14;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 12;
constexpr int kBottomPadding = 14;
constexpr int kMaxTextHeight = 420;

FButton* makeTextButton(QWidget* parent, int id) {
    auto* button = new FButton(parent);
    button->setProperty("controlId", id);
    button->SetPictures(SkinPath("Button/normal.png"), SkinPath("Button/hover.png"), SkinPath("Button/down.png"),
                        SkinPath("Button/disabled.png"));
    button->SetTextFont(QStringLiteral("Tahoma"), 10, false);
    button->SetTextColor(Qt::white);
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

}  // namespace

CDlg_MessageBox::CDlg_MessageBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_close(new FButton(this)),
      m_title(new FStatic(this)),
      m_logo(new FPictureCtrl(this)),
      m_icon(new FPictureCtrl(this)),
      m_message(new FStatic(this)),
      m_ok(makeTextButton(this, IdOk)),
      m_cancel(makeTextButton(this, IdCancel)) {
    setModal(true);
    // The title band moves the frameless box.
    new WindowDrag(this, [](QPoint at) { return at.y() < kTitleBand; });
    m_backgroundPicture = FCommonAPI::LoadPicture(SkinPath("bg/bg_small.png"));

    m_close->setProperty("controlId", int(IdClose));
    m_close->SetPictures(SkinPath("SystemButton/close_normal.png"), SkinPath("SystemButton/close_hover.png"),
                         SkinPath("SystemButton/close_down.png"), SkinPath("SystemButton/close_normal.png"));
    m_close->setFocusPolicy(Qt::NoFocus);
    // Without a close picture the button becomes a 32 by 32 square, so it can still be clicked.
    const QSize closeSize = m_close->PictureAt(FButton::PicNormal).isNull()
                                ? QSize(kTitleBand - 1, kTitleBand - 1)
                                : m_close->PictureAt(FButton::PicNormal).deviceIndependentSize().toSize();
    m_close->resize(closeSize);

    m_title->setProperty("controlId", int(IdTitle));
    m_title->SetLabelFont(QStringLiteral("Tahoma"), 10, false);
    m_title->SetLabelColor(Qt::white);
    m_title->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse presses pass through the label to the dialog, where the title band uses them to move
    // the box.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_logo->setProperty("controlId", int(IdLogo));
    m_logo->SetPicture(SkinPath("logo.ico"));
    m_logo->hide();

    m_icon->setProperty("controlId", int(IdIcon));
    m_icon->SetPlacement(PlacementFit);
    m_icon->resize(kIconSize, kIconSize);

    m_message->setProperty("controlId", int(IdMessage));
    m_message->SetLabelFont(QStringLiteral("Tahoma"), 10, false);
    m_message->SetLabelColor(Qt::white);
    m_message->SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->SetSingleLine(false);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (FButtonBase* control :
         std::initializer_list<FButtonBase*>{m_close, m_title, m_logo, m_icon, m_message, m_ok, m_cancel}) {
        control->SetBackgroundSource(&m_background, this);
    }
    m_ok->setFocusPolicy(Qt::StrongFocus);
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_ok, m_cancel);

    connect(m_ok, &FButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &FButton::clicked, this, &QDialog::reject);
    // Closing and cancelling both reject, so a caller of Show cannot tell them apart.
    connect(m_close, &FButton::clicked, this, &QDialog::reject);
    // Runs with the default field values, which gives the box a size and layout before its first
    // show.
    applyFields();
}

// Replaces the two characters backslash and n by a real line break, so a\nb written in a text
// shows as two lines.
QString CDlg_MessageBox::ExpandLineBreaks(const QString& message) {
    QString text = message;
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

void CDlg_MessageBox::applyFields() {
    setWindowTitle(m_strTitle);
    m_title->SetText(m_strTitle);
    m_ok->SetText(ControlText(QStringLiteral("MessageBox"), QStringLiteral("MBConfirm"), QStringLiteral("OK")));
    m_cancel->SetText(ControlText(QStringLiteral("MessageBox"), QStringLiteral("MBCancel"), QStringLiteral("Cancel")));

    // Any other kind leaves the name empty, which clears the picture, hides the icon and lets the
    // text start at the left padding.
    QString iconFile;
    if (m_nIconKind == IconLight) iconFile = QStringLiteral("tooltip/light.png");
    else if (m_nIconKind == IconWarning) iconFile = QStringLiteral("tooltip/warning.png");
    m_icon->SetPicture(iconFile.isEmpty() ? QString() : SkinPath(iconFile));
    m_icon->setVisible(!iconFile.isEmpty());

    const QString text = ExpandLineBreaks(m_strMessage);
    m_message->SetText(text);
    // A child counts as visible only while its parent is. Room for the icon is therefore made when
    // showEvent calls this, not during construction.
    const int textLeft = m_icon->isVisible() ? kPadding + kIconSize + kIconGap : kPadding;
    const int textWidth = kWidth - textLeft - kPadding;
    const QFontMetrics metrics(m_message->LabelFont());
    // Measures the wrapped text in a rectangle so tall that it sets no limit, then caps the result
    // at 420 pixels so a long message cannot stretch the box further.
    const int textHeight = std::min(
        kMaxTextHeight, metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text).height() + 2);
    const int bodyHeight = std::max(textHeight, kIconSize);
    // A text 18 high gives a body of 32, the icon's size, and a box of 33 + 20 + 32 + 20 + 28 + 14
    // = 147. The text then starts at 33 + 20 + 7 = 60.
    const int height = kTitleBand + kPadding + bodyHeight + kPadding + kButtonHeight + kBottomPadding;
    // The text is vertically centred against the icon when it is shorter.
    const int textTop = kTitleBand + kPadding + (bodyHeight - textHeight) / 2;
    m_message->setGeometry(textLeft, textTop, textWidth, textHeight);
    m_icon->move(kPadding, kTitleBand + kPadding + (bodyHeight - kIconSize) / 2);
    setFixedSize(kWidth, height);

    const int buttonsTop = height - kBottomPadding - kButtonHeight;
    m_cancel->setVisible(m_bTwoButtons);
    if (m_bTwoButtons) {
        // The pair is centred around the middle: OK ends 6 pixels before it and Cancel starts 6
        // after it.
        m_ok->move(kWidth / 2 - kButtonGap / 2 - kButtonWidth, buttonsTop);
        m_cancel->move(kWidth / 2 + kButtonGap / 2, buttonsTop);
    } else {
        m_ok->move((kWidth - kButtonWidth) / 2, buttonsTop);
    }
    // Has to come before the title is placed, whose width runs up to this button's left edge.
    m_close->move(kWidth - m_close->width() - 1, 1);
    m_title->setGeometry(12, 0, m_close->x() - 12, kTitleBand);
    m_logo->setGeometry(8, 4, 24, 24);
    // Rendered explicitly, because an unchanged size brings no resize event.
    renderBackground();
}

void CDlg_MessageBox::renderBackground() {
    m_background = FCommonAPI::RenderDialogBackground(*this, m_backgroundPicture);
    update();
}

void CDlg_MessageBox::showEvent(QShowEvent* event) {
    // The caller fills the fields after construction, so the layout is redone here. The box also
    // needs its final size before it is centred below.
    applyFields();
    QDialog::showEvent(event);
    QRect area;
    if (parentWidget()) area = parentWidget()->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    if (!area.isEmpty()) move(area.center() - rect().center());
    m_ok->setFocus(Qt::OtherFocusReason);
}

void CDlg_MessageBox::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Skips the work when the pixmap already fits. The comparison uses logical sizes, as the
    // pixmap may hold more pixels on a scaled screen.
    if (m_background.deviceIndependentSize().toSize() != size()) renderBackground();
}

void CDlg_MessageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

int CDlg_MessageBox::Show(QWidget* parent, const QString& message, const QString& title, bool twoButtons,
                          int iconKind) {
    QCoreApplication* app = QCoreApplication::instance();
    // Widgets need a QApplication. Without one nothing is shown and the answer is Rejected, as if
    // the user had cancelled.
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) return QDialog::Rejected;
    // The parent may be destroyed while a call from another thread waits its turn. The pointer is
    // then null and the box opens without a parent.
    QPointer<QWidget> guardedParent(parent);
    const auto run = [&]() {
        CDlg_MessageBox box(guardedParent.data());
        box.m_strMessage = message;
        box.m_strTitle = title;
        box.m_bTwoButtons = twoButtons;
        box.m_nIconKind = iconKind;
        return box.exec();
    };
    // On the GUI thread the box runs directly, since a blocking queued call to the caller's own
    // thread would deadlock.
    if (QThread::currentThread() == app->thread()) return run();
    int result = QDialog::Rejected;
    // The calling thread waits here until the box is closed, which also keeps the captured
    // references valid. It must not hold a lock that the GUI thread needs meanwhile.
    QMetaObject::invokeMethod(app, [&]() { result = run(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace qm
