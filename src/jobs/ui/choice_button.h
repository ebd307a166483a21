#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace qm {

class FButton_WithCheckState;

// A text button of the skin that stays highlighted while it is the chosen one (the
// parameter and import dialogs' choices).
FButton_WithCheckState* MakeChoiceButton(QWidget* parent, int id, const QString& text, const QRect& at);

}  // namespace qm
