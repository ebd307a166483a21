#include "core/settings/config_file.h"

#include "core/base/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "core/settings/xml_text.h"

namespace qm {
namespace {

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

}  // namespace

ConfigLoadStatus LoadConfigDocument(const QString& path, pugi::xml_document& doc) {
    if (!QFileInfo::exists(path)) return ConfigLoadStatus::Missing;
    // Read through QFile, not the parser's own file reader: that one takes the size of
    // whatever the path names from a seek, and a folder in the file's place asked it for
    // an impossible allocation.
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return ConfigLoadStatus::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return ConfigLoadStatus::Unreadable;
    const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), options, pugi::encoding_auto);
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
        result.status == pugi::status_out_of_memory)
        return ConfigLoadStatus::Unreadable;
    if (!result || !doc.document_element()) return ConfigLoadStatus::Malformed;
    return ConfigLoadStatus::Ok;
}

bool SaveConfigDocument(const QString& path, const pugi::xml_document& doc, QString* error) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    StringWriter writer(text);
    doc.save(writer, ConfigIndent(doc), pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return WriteFileAtomically(path, QByteArray::fromStdString(text), error);
}

}  // namespace qm
