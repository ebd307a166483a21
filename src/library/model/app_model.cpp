#include "library/model/app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "core/base/program_folder.h"
#include "core/settings/config_file.h"
#include "library/tree/node_names.h"

namespace qm {

AppModel::AppModel() : tree([this] { return settings.OutputDir; }) {}

AppModel::~AppModel() {
    if (!m_settingsPath.isEmpty()) SaveModel();
}

AppModel::LoadOutcome AppModel::Load(const QString& path, const DefaultConfigEnvironment& env,
                                     const QString& languageDir) {
    LoadOutcome outcome;
    m_settingsPath = path;
    m_languageDir = languageDir.isEmpty() ? ResourcePath(QStringLiteral("Language/")) : languageDir;
    if (!m_languageDir.endsWith(u'/')) m_languageDir += u'/';
    QDir().mkpath(QFileInfo(path).absolutePath() + QStringLiteral("/PXOutput Books"));

    pugi::xml_document doc;
    ConfigLoadStatus status = LoadConfigDocument(path, doc);
    if (status == ConfigLoadStatus::Unreadable || status == ConfigLoadStatus::Malformed) {
        // Keep the damaged file for the operator and carry on with a fresh one, so that
        // the pages captured in this run are recorded.
        outcome.brokenFile = path;
        const QString aside =
            path + QStringLiteral(".broken-") + env.now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::exists(aside) && QFile::rename(path, aside)) {
            outcome.brokenFileKeptAs = aside;
            status = ConfigLoadStatus::Missing;
        }
    }
    if (status == ConfigLoadStatus::Missing) {
        pugi::xml_document fresh;
        BuildDefaultDocument(fresh, NewFileSettings(env));
        outcome.generatedDefault = SaveConfigDocument(path, fresh);
        status = LoadConfigDocument(path, doc);
    }
    if (status == ConfigLoadStatus::Ok) {
        settings.ReadFrom(doc);
        settings.filePath = path;
        tree.LoadTreeFrom(doc, path);
    } else {
        // Nothing readable to keep: an empty tree that still knows its file.
        tree.LoadTreeFrom(pugi::xml_document(), path);
    }
    LoadLanguage();
    return outcome;
}

QString AppModel::LanguageFilePath(const QString& languageMode) const {
    // The name comes from the settings file: it must stay a plain file name.
    if (!IsSafeNodeName(languageMode)) return {};
    return m_languageDir + languageMode + QStringLiteral(".xml");
}

void AppModel::LoadLanguage() {
    const QString file = LanguageFilePath(settings.LanguageMode);
    if (!file.isEmpty()) texts.LoadLanguage(file);
}

bool AppModel::SaveSettings() {
    pugi::xml_document doc;
    if (m_settingsPath.isEmpty() || LoadConfigDocument(m_settingsPath, doc) != ConfigLoadStatus::Ok) return false;
    settings.WriteInto(doc);
    return SaveConfigDocument(m_settingsPath, doc);
}

bool AppModel::SaveModel() {
    pugi::xml_document doc;
    if (m_settingsPath.isEmpty() || LoadConfigDocument(m_settingsPath, doc) != ConfigLoadStatus::Ok) return false;
    tree.WriteTreeInto(doc);
    settings.WriteInto(doc);
    return SaveConfigDocument(m_settingsPath, doc);
}

}  // namespace qm
