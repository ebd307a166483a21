#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

// A child panel of the main window: a frameless area with the program's dark background.
class PanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit PanelWidget(const QString& className, QWidget* parent = nullptr,
                         const QColor& background = QColor(45, 45, 48));

    // Reads again every text the panel follows (a language change). Panels with words of
    // their own override it and call this one too.
    virtual void RefreshTexts();

signals:
    // A panel that is not built yet was asked for the function named by the text-table
    // entry (section, key); the host tells the operator it is not available yet.
    void NotAvailable(const QString& section, const QString& key);

protected:
    // Runs `apply` now and again on every RefreshTexts: how a panel's words follow the
    // language (buttons, labels, tips, composed texts).
    void FollowLanguage(std::function<void()> apply);
    void ReportNotAvailable(const char* section, const char* key) {
        emit NotAvailable(QString::fromLatin1(section), QString::fromLatin1(key));
    }

private:
    std::vector<std::function<void()>> m_wordSetters;
};

}  // namespace qm
