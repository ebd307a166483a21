/*
 * Fills the panel with its palette colour and keeps the text setters, which RefreshTexts runs in
 * the order they were added.
 */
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

void PanelWidget::FollowLanguage(std::function<void()> apply) {
    apply();
    // Kept as long as the panel, so whatever the setter captures must live that long too.
    m_wordSetters.push_back(std::move(apply));
}

void PanelWidget::RefreshTexts() {
    for (const auto& apply : m_wordSetters) apply();
}

}  // namespace qm
