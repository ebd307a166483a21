#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <ostream>

#include "core/texts/language_files.h"
#include "core/texts/text_catalogue.h"
#include "core/texts/text_table.h"

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kFolder = QStringLiteral(QM_LANGUAGE_SOURCE_DIR);

// "section/key" -> word, as written in a shipped file; problems are collected, not thrown.
struct ParsedFile {
    QHash<QString, QString> words;
    QStringList problems;
};

ParsedFile Parse(const QString& language) {
    ParsedFile parsed;
    QFile file(qm::LanguageFilePath(language, kFolder));
    if (!file.open(QIODevice::ReadOnly)) {
        parsed.problems << "cannot open " + file.fileName();
        return parsed;
    }
    QSet<QString> sections;
    for (const qm::TextEntry& entry : qm::TextCatalogue()) sections.insert(entry.section);

    QXmlStreamReader xml(&file);
    QSet<QString> seenSections;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const QString section = xml.name().toString();
            if (!sections.contains(section)) parsed.problems << "unknown section " + section;
            if (seenSections.contains(section)) parsed.problems << "section twice " + section;
            seenSections.insert(section);
            while (xml.readNextStartElement()) {
                const QString name = section + "/" + xml.name().toString();
                if (!qm::UiTexts::HasEntry(section, xml.name().toString())) parsed.problems << "unknown entry " + name;
                if (parsed.words.contains(name)) parsed.problems << "entry twice " + name;
                parsed.words[name] = xml.readElementText();  // nested elements are an error
            }
        }
    }
    if (xml.hasError()) parsed.problems << xml.errorString();
    return parsed;
}

bool HasHan(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

const QStringList kFollowedByValue{"MainDialog/Chapter", "MainDialog/Version", "MessageBox/RemoveAllImageUnderNode"};

class ShippedLanguage : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST(ShippedLanguages, AreTheSelectableLanguages) {
    const QStringList languages = qm::AvailableLanguages(kFolder);
    for (const char* language : {"English", "中文", "繁体", "Deutsch"})
        EXPECT_TRUE(languages.contains(QString::fromUtf8(language))) << language;
}

TEST_P(ShippedLanguage, HasEveryEntryAWordAndNothingUnknown) {
    const QString language = QString::fromUtf8(GetParam());
    const ParsedFile parsed = Parse(language);
    EXPECT_EQ(parsed.problems, QStringList{});

    static const QRegularExpression placeholder(QStringLiteral("TODO|TBD|FIXME|XXX|\\?\\?\\?|lorem"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const qm::TextEntry& entry : qm::TextCatalogue()) {
        const QString name = QString::fromUtf8(entry.section) + "/" + entry.key;
        ASSERT_TRUE(parsed.words.contains(name)) << "missing " << name.toStdString();
        const QString word = parsed.words.value(name);
        EXPECT_FALSE(word.trimmed().isEmpty()) << name.toStdString();
        if (language != "English") {  // an English word may well be its own key, elsewhere it is a leftover
            EXPECT_NE(word, QString::fromUtf8(entry.key)) << "key name as word: " << name.toStdString();
        }
        EXPECT_FALSE(word.contains(placeholder)) << name.toStdString();
        // Words that the program follows with a number, a version or a name may end in one
        // blank; no other word carries blanks at its ends.
        const bool followedByValue = kFollowedByValue.contains(name) && word.endsWith(' ');
        EXPECT_EQ(word, followedByValue ? word.trimmed() + ' ' : word.trimmed()) << "stray blanks: " << name.toStdString();
    }

    // Loaded by the program, the file leaves no entry empty.
    qm::UiTexts texts;
    const auto result = texts.LoadLanguageFile(qm::LanguageFilePath(language, kFolder));
    EXPECT_EQ(result.status, qm::LanguageLoadResult::Status::Loaded);
    EXPECT_EQ(result.applied, qm::UiTexts::EntryCount());
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::Values("English", "中文", "繁体", "Deutsch"),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ShippedLanguages, RootNameMatchesTheBuiltInLibraryRootFolderName) {
    // The output-folder check looks for an existing library root by the built-in folder
    // name, so the root word of these two languages must be that name.
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("中文")})
        EXPECT_EQ(Parse(language).words.value("MainDialog/RootName"), qm::LibraryRootFolderName(language));
}

TEST(ShippedLanguages, WordsAreInTheirOwnLanguage) {
    const ParsedFile english = Parse("English");
    const ParsedFile simplified = Parse(QStringLiteral("中文"));
    const ParsedFile traditional = Parse(QStringLiteral("繁体"));
    const ParsedFile german = Parse("Deutsch");

    // Characters of the simplified script whose traditional form differs (书 for 書, 设 for
    // 設, ...); none of them belongs in the traditional file.
    const QString simplifiedOnly = QStringLiteral("书扫录处动为发对将无设认页图选择导删开关败击边级显进条传项辑换数这们来个时区实际单双码视频帧压缩质标语韩腊罗亚兰确钮键辅调转编隐线复结画笔椭圆屏浏览摄头并闭觉识继续顺员门问间题档检测获该请输称创让读写载错误点张预静备绪阈块证启执态强钟纸饱锐默义号体颜镜术纠后历软储径规详帮说链应层须");
    int hanSimplified = 0, hanTraditional = 0, sameAsEnglishGerman = 0, sameAsSimplified = 0;
    for (auto it = english.words.cbegin(); it != english.words.cend(); ++it) {
        const QString& name = it.key();
        EXPECT_FALSE(HasHan(it.value())) << "Chinese in English: " << name.toStdString();
        hanSimplified += HasHan(simplified.words.value(name));
        hanTraditional += HasHan(traditional.words.value(name));
        sameAsSimplified += traditional.words.value(name) == simplified.words.value(name);
        sameAsEnglishGerman += german.words.value(name) == it.value();
        for (QChar c : traditional.words.value(name))
            EXPECT_FALSE(simplifiedOnly.contains(c)) << "simplified " << QString(c).toStdString() << " in "
                                                     << name.toStdString();
        EXPECT_FALSE(HasHan(german.words.value(name))) << "Chinese in German: " << name.toStdString();
    }
    const int n = static_cast<int>(english.words.size());
    ASSERT_GT(n, 400);
    // A few words are the same everywhere (OCR, DPI, PDF, 180°, format names).
    EXPECT_GT(hanSimplified, n * 9 / 10);
    EXPECT_GT(hanTraditional, n * 9 / 10);
    EXPECT_LT(sameAsSimplified, n / 4);
    EXPECT_LT(sameAsEnglishGerman, n / 20);
}
