#pragma once

#include <QWidget>

namespace qm {

// A child panel of the main window: a frameless area with the program's dark background.
class PanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit PanelWidget(const QString& className, QWidget* parent = nullptr,
                         const QColor& background = QColor(45, 45, 48));

signals:
    // A panel that is not built yet was asked for the function named by the text-table
    // entry (section, key); the host tells the operator it is not available yet.
    void NotAvailable(const QString& section, const QString& key);

protected:
    void ReportNotAvailable(const char* section, const char* key) {
        emit NotAvailable(QString::fromLatin1(section), QString::fromLatin1(key));
    }
};

}  // namespace qm
