#pragma once

#include <QString>
#include <pugixml.hpp>

namespace qm {

// Reading and writing the XML settings file that also holds the book tree.

enum class ConfigLoadStatus { Ok, Missing, Unreadable, Malformed };

// Parses `path` into `doc`, keeping comments and processing instructions so that a
// rewrite leaves unknown content in place.
ConfigLoadStatus LoadConfigDocument(const QString& path, pugi::xml_document& doc);

// Writes `doc` to `path` as UTF-8 behind the standard declaration and CR LF. The write
// goes to a temporary file in the same folder, every write and the sync to disk are
// checked, and only the complete file is renamed over the old one, so an interrupted save
// or a full disk leaves the previous file byte for byte intact. A `path` that is a
// symbolic link has its target replaced. False on failure, with the reason (file name,
// system error and the step that failed) in `error` when given.
bool SaveConfigDocument(const QString& path, const pugi::xml_document& doc, QString* error = nullptr);

// QString <-> pugixml text (UTF-8).
inline QString FromXml(const char* text) { return QString::fromUtf8(text); }
inline std::string ToXml(const QString& text) { return text.toStdString(); }

}  // namespace qm
