#include "controls/panel_widget.h"

#include <QPalette>

namespace qm {

PanelWidget::PanelWidget(const QString& className, QWidget* parent, const QColor& background) : QWidget(parent) {
    setObjectName(className);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
}

}  // namespace qm
