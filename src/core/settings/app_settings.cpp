/*
 * Moves settings between an XML document and AppSettings by looking element names up in the tables
 * of settings_keys. ReadFrom and WriteInto make the same walk over the root's children: root text
 * keys first, then group elements, then TooltipState, and anything else is passed over. The
 * document stays the master copy, so a save should update the loaded document instead of building
 * a new one, or unknown content would be lost. Values remain text throughout, and the typed
 * accessors convert at the moment of use.
 */
#include "core/settings/app_settings.h"

#include <cstring>
#include <pugixml.hpp>

#include "core/settings/settings_keys.h"
#include "core/settings/config_file.h"
#include "core/base/stored_number.h"

namespace qm {
namespace {

// Compares exactly, including case, and returns a pointer into the caller's table, or null for an
// unknown name.
const SettingKey* FindKey(std::span<const SettingKey> keys, const char* name) {
    for (const SettingKey& key : keys) {
        if (std::strcmp(key.name, name) == 0) return &key;
    }
    return nullptr;
}

QString Text(const pugi::xml_node& element) { return FromXml(element.text().get()); }

void SetText(pugi::xml_node element, const QString& value) { element.text().set(ToXml(value).c_str()); }

// Creates the attribute when it is absent, so saving fills up a group element that lacks some of
// its attributes.
void SetAttribute(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) attribute = element.append_attribute(name);
    attribute.set_value(ToXml(value).c_str());
}

}  // namespace

int AppSettings::OutputImageFormatValue() const { return TextToInt(OutputImageFormat); }
int AppSettings::FlatOutputFormatValue() const { return TextToInt(FlatOutputFormat); }
// Only the number 1 means on; a stored 2 reads as off.
bool AppSettings::AutoFlatOn() const { return TextToInt(AutoFlat) == 1; }
bool AppSettings::RemoveFingerOn() const { return TextToInt(RemoveFinger) == 1; }

void AppSettings::SetOutputImageFormat(int value) {
    OutputImageFormat = QString::number(value);
    // With value 1 a FlatOutputFormat of "2" becomes "0"; with value 2 it keeps what it had.
    if (value == 0 || value == 1) FlatOutputFormat = QStringLiteral("0");
}
void AppSettings::SetFlatOutputFormat(int value) { FlatOutputFormat = QString::number(value); }
void AppSettings::SetAutoFlat(bool on) { AutoFlat = QString::number(on ? 1 : 0); }
void AppSettings::SetRemoveFinger(bool on) { RemoveFinger = QString::number(on ? 1 : 0); }

void AppSettings::ReadFrom(const pugi::xml_document& doc) {
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        if (const SettingKey* key = FindKey(RootTextKeys(), name)) {
            this->*(key->member) = Text(child);
        } else if (const SettingGroup* group = FindSettingGroup(name)) {
            if (group->asAttributes) {
                // A missing attribute yields empty text, which replaces the built-in value; a
                // missing child element in the other branch leaves that value alone.
                for (const SettingKey& k : group->keys) this->*(k.member) = FromXml(child.attribute(k.name).value());
            } else {
                for (pugi::xml_node item : child.children()) {
                    if (const SettingKey* k = FindKey(group->keys, item.name())) this->*(k->member) = Text(item);
                }
            }
        } else if (std::strcmp(name, "TooltipState") == 0) {
            for (pugi::xml_node start : child.children("StartScan"))
                hasClick = std::strcmp(start.attribute("hasClick").value(), "0") != 0;
        }
    }
}

void AppSettings::WriteInto(pugi::xml_document& doc) const {
    // The library folder is the one value added when the file lacks it: the operator is
    // asked for it when it is missing, and the answer must outlive the run.
    pugi::xml_node top = doc.document_element();
    if (!OutputDir.isEmpty() && !top.child("OutputDir")) {
        // Inserted ahead of the first Node child, or at the end when there is none.
        pugi::xml_node firstNode = top.child("Node");
        pugi::xml_node added = firstNode ? top.insert_child_before("OutputDir", firstNode) : top.append_child("OutputDir");
        SetText(added, OutputDir);
    }
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        if (const SettingKey* key = FindKey(RootTextKeys(), name)) {
            // Set by hand only: the program never stores its own changes of this one.
            if (key->member != &AppSettings::BlankPaperCheck) SetText(child, this->*(key->member));
        } else if (const SettingGroup* group = FindSettingGroup(name)) {
            if (group->asAttributes) {
                for (const SettingKey& k : group->keys) SetAttribute(child, k.name, this->*(k.member));
            } else {
                // Walks the children that exist instead of the key table, so no child element is
                // added here.
                for (pugi::xml_node item : child.children()) {
                    if (const SettingKey* k = FindKey(group->keys, item.name())) SetText(item, this->*(k->member));
                }
            }
        } else if (std::strcmp(name, "TooltipState") == 0) {
            for (pugi::xml_node start : child.children("StartScan"))
                SetAttribute(start, "hasClick", QString::number(hasClick ? 1 : 0));
        }
    }
}

}  // namespace qm
