#include "app/texts/text_table.h"

namespace qm {

// Placeholder until the text table lands: no entries yet.
UiTexts::UiTexts() = default;

void UiTexts::LoadLanguage(const QString&) {}

QString UiTexts::Text(const QString&, const QString&) const { return {}; }

}  // namespace qm
