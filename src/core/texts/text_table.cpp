/*
 * Keeps the words in a vector parallel to the catalogue and finds a slot by the joined name
 * "section/key". LoadLanguageFile stages every recognised word and writes to m_values only after
 * the whole document has parsed without error. Text reads the first slot of a name and, for one
 * section, tries a second section when the key is unknown. The name index depends on the catalogue
 * alone, so all tables share one.
 */
#include "core/texts/text_table.h"

#include "core/texts/text_catalogue.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <utility>

namespace qm {
namespace {

// The section whose missing keys are read from the scan operator section (see Text).
constexpr auto kSealSection = QLatin1StringView("AddStemple");
constexpr QStringView kScanOperatorSection = u"ScanOperator";

// Slots of the catalogue by "section/key". A slash cannot occur in an XML element
// name, so the joined name is unambiguous. Most names have one slot; a name listed
// twice in the table has two.
struct CatalogueIndex {
    // A list comes into being only when a slot is appended to it, so a list that is found has at
    // least one element and first() in Text is valid.
    QHash<QString, QList<int>> slotsByName;
    QSet<QString> sections;
};

QString JoinName(QStringView section, QStringView key) {
    return section.toString() + QLatin1Char('/') + key.toString();
}

// Built on the first call and const from then on, which is why SlotsOf can hand out pointers into
// it.
const CatalogueIndex& Index() {
    static const CatalogueIndex index = [] {
        CatalogueIndex built;
        const auto catalogue = TextCatalogue();
        for (int i = 0; i < static_cast<int>(catalogue.size()); ++i) {
            const QString section = QString::fromUtf8(catalogue[i].section);
            built.sections.insert(section);
            built.slotsByName[JoinName(section, QString::fromUtf8(catalogue[i].key))].append(i);
        }
        return built;
    }();
    return index;
}

const QList<int>* SlotsOf(QStringView section, QStringView key) {
    const auto& indices = Index().slotsByName;
    const auto it = indices.constFind(JoinName(section, key));
    return it == indices.cend() ? nullptr : &it.value();
}

}  // namespace

// The order must be that of the catalogue, because the index stores catalogue positions and uses
// them as positions in m_values.
UiTexts::UiTexts() {
    const auto catalogue = TextCatalogue();
    m_values.reserve(catalogue.size());
    for (const TextEntry& entry : catalogue) m_values.push_back(QString::fromUtf8(entry.builtIn));
}

void UiTexts::LoadLanguage(const QString& filePath) { LoadLanguageFile(filePath); }

LanguageLoadResult UiTexts::LoadLanguageFile(const QString& filePath) {
    LanguageLoadResult result;
    QFile file(filePath);
    if (filePath.isEmpty() || !file.exists()) {
        result.status = LanguageLoadResult::Status::Missing;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = LanguageLoadResult::Status::Unreadable;
        result.error = file.errorString();
        return result;
    }

    // Read the whole document before touching the table: a file that breaks off halfway
    // must not leave half of the words switched.
    std::vector<std::pair<int, QString>> staged;
    QXmlStreamReader xml(&file);
    // readNextStartElement returns false at the end of the enclosing element, so the nested loops
    // walk exactly three levels: root, section, key.
    if (xml.readNextStartElement()) {  // the root, whatever its name
        while (xml.readNextStartElement()) {
            if (!Index().sections.contains(xml.name().toString())) {
                // Skipping moves past the whole unknown element. Without it the next read would
                // step into its children and take them for sections.
                xml.skipCurrentElement();
                continue;
            }
            // Copied because xml.name() is a view into the reader, which moves on with the next
            // read while the section name is needed for every key.
            const QString section = xml.name().toString();
            while (xml.readNextStartElement()) {
                const QList<int>* indices = SlotsOf(section, xml.name());
                if (!indices) {
                    xml.skipCurrentElement();
                    continue;
                }
                // Text inside nested markup is joined into the word; by default a child element
                // here would raise an error and reject the file.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // One element fills every slot of its name, so a name with two slots adds 2 to the
                // applied count. If the file repeats an element, both texts are staged and the
                // later one wins.
                for (int index : *indices) staged.emplace_back(index, text);
            }
        }
    }
    while (!xml.atEnd() && !xml.hasError()) xml.readNext();  // trailing content must be sound too
    // The loops above also end when the reader meets an error, so a broken file shows up only
    // here, before any word has changed.
    if (xml.hasError()) {
        result.status = LanguageLoadResult::Status::Malformed;
        result.error = QStringLiteral("line %1, column %2: %3")
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber())
                           .arg(xml.errorString());
        return result;
    }

    for (auto& [index, text] : staged) m_values[index] = std::move(text);
    result.status = LanguageLoadResult::Status::Loaded;
    result.applied = static_cast<int>(staged.size());
    return result;
}

// The redirection depends on the key being unknown, not on the word being empty: an "AddStemple"
// entry with an empty word returns that empty word.
QString UiTexts::Text(const QString& section, const QString& key) const {
    if (const QList<int>* indices = SlotsOf(section, key)) return m_values[indices->first()];
    if (section == kSealSection) {
        if (const QList<int>* indices = SlotsOf(kScanOperatorSection, key)) return m_values[indices->first()];
    }
    return {};
}

// An element left empty in a language file therefore shows the fallback, just like an unknown
// name.
QString UiTexts::TextOr(const QString& section, const QString& key, const QString& fallback) const {
    const QString text = Text(section, key);
    return text.isEmpty() ? fallback : text;
}

bool UiTexts::HasEntry(const QString& section, const QString& key) { return SlotsOf(section, key) != nullptr; }

int UiTexts::EntryCount() { return static_cast<int>(TextCatalogue().size()); }

QString ExpandLineBreaks(const QString& text, const QString& lineBreak) {
    QString expanded = text;
    // The literal is two characters, a backslash and an n; real line breaks in the text are left
    // alone.
    expanded.replace(QLatin1StringView("\\n"), lineBreak);
    return expanded;
}

}  // namespace qm
