#pragma once

#include <QWidget>

namespace qm {

// A child panel of the main window: a frameless area with the program's dark background.
class PanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit PanelWidget(const QString& className, QWidget* parent = nullptr,
                         const QColor& background = QColor(45, 45, 48));
};

}  // namespace qm
