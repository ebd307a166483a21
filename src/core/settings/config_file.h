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
// goes to a temporary file in the same folder, is flushed to disk and then renamed over
// the old file, so an interrupted save or a full disk leaves the previous file intact.
bool SaveConfigDocument(const QString& path, const pugi::xml_document& doc);

// QString <-> pugixml text (UTF-8).
inline QString FromXml(const char* text) { return QString::fromUtf8(text); }
inline std::string ToXml(const QString& text) { return text.toStdString(); }

}  // namespace qm
