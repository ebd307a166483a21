#include "library/model/app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "core/base/program_folder.h"
#include "core/log/app_log.h"
#include "core/settings/config_file.h"
#include "core/settings/xml_text.h"
#include "library/tree/node_names.h"

namespace qm {
namespace {

// Why the file at `path` cannot be read, in the system's words.
QString ReadError(const QString& path) {
    if (QFileInfo(path).isDir()) return QStringLiteral("it is a folder, not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    file.readAll();
    if (file.error() != QFile::NoError) return file.errorString();
    return QStringLiteral("the file could not be read");
}

}  // namespace

AppModel::AppModel() : tree([this] { return settings.OutputDir; }) {}

AppModel::~AppModel() {
    if (m_settingsPath.isEmpty()) return;
    QString why;
    if (!SaveModel(&why)) {
        // The window that could tell the operator is gone: leave a trace at least.
        AppLog::Global().Write("the library index could not be saved at exit: %s", why.toUtf8().constData());
        qWarning("quillmere: the library index %s could not be saved at exit: %s",
                 qUtf8Printable(m_settingsPath), qUtf8Printable(why));
    }
}

AppModel::LoadOutcome AppModel::Load(const QString& path, const DefaultConfigEnvironment& env,
                                     const QString& languageDir) {
    LoadOutcome outcome;
    m_settingsPath = path;
    m_env = env;
    m_saveRefused.clear();
    m_createOnSave = false;
    m_languageDir = languageDir.isEmpty() ? ResourcePath(QStringLiteral("Language/")) : languageDir;
    if (!m_languageDir.endsWith(u'/')) m_languageDir += u'/';
    QDir().mkpath(QFileInfo(path).absolutePath() + QStringLiteral("/PXOutput Books"));

    pugi::xml_document doc;
    ConfigLoadStatus status = LoadConfigDocument(path, doc);
    if (status == ConfigLoadStatus::Unreadable) {
        // The file may well be a good library behind a permission or a failing disk:
        // leave it exactly as it is and never write over it in this run.
        outcome.unreadableFile = path;
        outcome.unreadableReason = ReadError(path);
        m_saveRefused = QStringLiteral("the file could not be read at start (%1); it is left as it is")
                            .arg(outcome.unreadableReason);
    } else if (status == ConfigLoadStatus::Malformed) {
        // Keep the damaged file for the operator and carry on with a fresh one, so that
        // the pages captured in this run are recorded.
        outcome.brokenFile = path;
        const QString aside =
            path + QStringLiteral(".broken-") + env.now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::exists(aside) && QFile::rename(path, aside)) {
            outcome.brokenFileKeptAs = aside;
            status = ConfigLoadStatus::Missing;
        } else {
            m_saveRefused = QStringLiteral("the damaged file could not be moved aside; it is left as it is");
        }
    }
    if (status == ConfigLoadStatus::Missing) {
        pugi::xml_document fresh;
        BuildDefaultDocument(fresh, NewFileSettings(env));
        MakeDocumentWellFormed(fresh);
        outcome.generatedDefault = SaveConfigDocument(path, fresh, &outcome.saveError);
        if (outcome.generatedDefault) {
            status = LoadConfigDocument(path, doc);
        } else {
            // Run on the values a new file would have and write the file at the next save.
            settings = NewFileSettings(env);
            settings.filePath = path;
            m_createOnSave = true;
        }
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

bool AppModel::SaveSettings(QString* why) { return Save(false, why); }

bool AppModel::SaveModel(QString* why) { return Save(true, why); }

bool AppModel::Save(bool withTree, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (m_settingsPath.isEmpty()) return fail(QStringLiteral("no settings file was loaded"));
    if (!m_saveRefused.isEmpty()) return fail(m_saveRefused);
    pugi::xml_document doc;
    switch (LoadConfigDocument(m_settingsPath, doc)) {
    case ConfigLoadStatus::Ok: break;
    case ConfigLoadStatus::Missing:
        if (!m_createOnSave) return fail(QStringLiteral("the file no longer exists"));
        BuildDefaultDocument(doc, NewFileSettings(m_env));
        break;
    case ConfigLoadStatus::Unreadable: return fail(ReadError(m_settingsPath));
    case ConfigLoadStatus::Malformed:
        return fail(QStringLiteral("the file was changed outside the program and is no longer valid XML"));
    }
    if (withTree) tree.WriteTreeInto(doc);
    settings.WriteInto(doc);
    MakeDocumentWellFormed(doc);
    QString error;
    if (!SaveConfigDocument(m_settingsPath, doc, &error))
        return fail(error.isEmpty() ? QStringLiteral("the file could not be written") : error);
    m_createOnSave = false;
    return true;
}

}  // namespace qm
