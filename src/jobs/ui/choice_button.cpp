/*
 * Builds one checkable skin button; being checkable, it lets the owner show the chosen state with
 * setChecked, while the id travels as the controlId property.
 */
#include "jobs/ui/choice_button.h"

#include "controls/button.h"

namespace qm {

FButton_WithCheckState* MakeChoiceButton(QWidget* parent, int id, const QString& text, const QRect& at) {
    auto* button = new FButton_WithCheckState(parent);
    button->setProperty("controlId", id);
    button->SetPictureFolder(QStringLiteral("Button"));
    button->SetTextFont(QStringLiteral("Tahoma"), 10, false);
    button->SetTextColor(Qt::white);
    button->SetText(text);
    button->setCheckable(true);
    button->setGeometry(at);
    return button;
}

}  // namespace qm
