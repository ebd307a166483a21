#pragma once

#include <QDialog>
#include <QPixmap>

namespace qm {

class FButton;
class FPictureCtrl;
class FStatic;

// The frame shared by the book wizard and the output-folder dialog: frameless, drawn from
// "bg/bg_small.png" as a nine-part frame, a close button at the top right, a title, the
// program icon and a tip area with "tooltip/light.png". A left press on the background
// drags the window; Enter and Escape do nothing.
class SkinnedDialog : public QDialog {
    Q_OBJECT
public:
    enum Control : int { IdClose = 1004, IdTitle = 1005, IdCreate = 1006, IdIcon = 1009, IdTip = 1012 };

    explicit SkinnedDialog(QWidget* parent, QSize size);

    void SetTitle(const QString& title);
    // Tip text; backslash-n pairs become line breaks.
    void SetTip(const QString& tip);
    QString Tip() const { return m_tipText; }
    // Shows or hides the tip area (its picture and text); shown by default.
    void SetTipVisible(bool visible);

    FButton* CloseButton() const { return m_close; }

protected:
    // A text button in the skin (Create, Cancel, Confirm).
    FButton* MakeTextButton(int id, const QString& text);
    // A white label in Tahoma 10.
    FStatic* MakeLabel(int id, const QString& text);
    // Every skinned control borrows the rendered background.
    void BorrowBackground(QWidget* control);
    QRect TipRect() const;

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RenderBackground();

    FButton* m_close;
    FStatic* m_title;
    FPictureCtrl* m_icon;
    FPictureCtrl* m_tipPicture;
    FStatic* m_tip;
    QString m_tipText;
    QPixmap m_backgroundPicture;
    QPixmap m_background;
};

}  // namespace qm
