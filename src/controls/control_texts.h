#pragma once

#include <QString>

#include <functional>

namespace qm {

// The controls library shows a few words of its own (the message box's buttons). They
// come from the application's text table, which the application hands over at start-up
// as a lookup function (UiTexts::TextOr: the entry, or the fallback when the table has no
// words for it); until then the built-in English word is used. Safe to call from any
// thread.
using ControlTextLookup =
    std::function<QString(const QString& section, const QString& key, const QString& fallback)>;

void SetControlTextLookup(ControlTextLookup lookup);

// The entry (section, key) of the text table, or `fallback` when there is none.
QString ControlText(const QString& section, const QString& key, const QString& fallback);

}  // namespace qm
