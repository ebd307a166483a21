#pragma once

#include <QDialog>
#include <QPixmap>

namespace qm {

class FButton;
class FPictureCtrl;
class FStatic;

// The program's message box: a frameless dark dialog with a title band, an icon, the
// message and OK (and Cancel). OK ends it with Accepted, Cancel, the close button
// and Esc with Rejected. A message's backslash-n pairs become line breaks.
class CDlg_MessageBox : public QDialog {
    Q_OBJECT
public:
    enum Control : int {
        IdClose = 1004,
        IdTitle = 1005,
        IdOk = 1006,
        IdCancel = 1007,
        IdLogo = 1008,
        IdIcon = 1009,
        IdMessage = 1010,
    };
    enum IconKind : int { IconLight = 0, IconWarning = 1, IconNone = 2 };

    explicit CDlg_MessageBox(QWidget* parent = nullptr);

    // The fields; set them before the box is shown.
    QString m_strMessage;
    QString m_strTitle;
    bool m_bTwoButtons = true;
    int m_nIconKind = IconLight;

    // Shows a modal message box and returns QDialog::Accepted (OK) or
    // QDialog::Rejected (Cancel). Any thread may call it: a worker's call runs the box
    // on the user-interface thread and waits for the answer (so the interface thread
    // must not be waiting for that worker). Without an application object it answers
    // Rejected.
    static int Show(QWidget* parent, const QString& message, const QString& title, bool twoButtons = true,
                    int iconKind = IconLight);

    // The message as shown: each backslash-n pair becomes a line break.
    static QString ExpandLineBreaks(const QString& message);

    FButton* OkButton() const { return m_ok; }
    FButton* CancelButton() const { return m_cancel; }
    FButton* CloseButton() const { return m_close; }
    FStatic* MessageLabel() const { return m_message; }
    FStatic* TitleLabel() const { return m_title; }
    FPictureCtrl* IconPicture() const { return m_icon; }

    static constexpr int kWidth = 420;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFields();
    void renderBackground();

    FButton* m_close;
    FStatic* m_title;
    FPictureCtrl* m_logo;
    FPictureCtrl* m_icon;
    FStatic* m_message;
    FButton* m_ok;
    FButton* m_cancel;
    QPixmap m_backgroundPicture;
    QPixmap m_background;  // the rendered client background the controls borrow
};

}  // namespace qm
