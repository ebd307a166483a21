/*
 * Produces the settings document for a fresh installation. DefaultConfigEnvironment gathers the
 * folder, INI path and time; NewFileSettings turns them into values, and BuildDefaultDocument
 * writes those values out as XML. The two last steps are separate, so a caller can change values
 * in between. The set of elements created here matters later, because AppSettings::WriteInto
 * updates elements that exist and, OutputDir aside, adds none.
 */
#include "core/settings/default_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <pugixml.hpp>

#include "core/settings/settings_keys.h"
#include "core/settings/config_file.h"

namespace qm {
namespace {

// Appends without looking for an existing element, so each name must be added once. An empty value
// still gets its element, which lets a later save fill it in.
void AddText(pugi::xml_node parent, const char* name, const QString& value) {
    parent.append_child(name).text().set(ToXml(value).c_str());
}

void AddGroup(pugi::xml_node root, const char* name, const AppSettings& values) {
    // The result is used without a null check, so `name` must be one of the names in the group
    // table.
    const SettingGroup* group = FindSettingGroup(name);
    pugi::xml_node element = root.append_child(name);
    // Table order becomes file order, and a key added to a group's table appears in new files
    // without a change here.
    for (const SettingKey& key : group->keys) {
        const std::string value = ToXml(values.*(key.member));
        if (group->asAttributes) {
            element.append_attribute(key.name).set_value(value.c_str());
        } else {
            element.append_child(key.name).text().set(value.c_str());
        }
    }
}

}  // namespace

DefaultConfigEnvironment DefaultConfigEnvironment::System() {
    DefaultConfigEnvironment env;
    env.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty path when it cannot determine the location; the home folder then takes
    // its place, so that later paths are not built from an empty base.
    if (env.documentsDir.isEmpty()) env.documentsDir = QDir::homePath();
    env.languageIniPath = DefaultLanguageIniPath();
    env.now = QDateTime::currentDateTime();
    return env;
}

QString DefaultConfigEnvironment::DefaultLanguageIniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmere/Quillmere Book Scanner.conf");
}

QString ReadInstallerLanguage(const QString& iniPath) {
    QString text = QStringLiteral("english");
    // A missing file, or a folder at that path, leaves "english" in place.
    if (!iniPath.isEmpty() && QFileInfo(iniPath).isFile()) {
        const QSettings ini(iniPath, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("Language"));
        // The cut comes before the trimming, so leading blanks count towards the 99 characters.
        if (value.isValid()) text = value.toString().left(99);
    }
    return text.toLower().trimmed();
}

QString MapInstallerLanguage(const QString& text) {
    // Keys are compared exactly and the Latin ones are lower case, so the text must already have
    // gone through ReadInstallerLanguage: "english" matches, "English" would not.
    static const std::pair<const char*, const char*> kMap[] = {
        {"中文", "中文"},          {"chinesesimple", "中文"}, {"english", "English"},
        {"繁体", "繁体"},          {"traditionalchinese", "繁体"}, {"deutsch", "Deutsch"},
        {"french", "French"},      {"japanese", "Japanese"},  {"korean", "Korean"},
        {"russian", "Russian"},    {"thai", "Thai"},          {"vietnamese", "Vietnamese"},
        {"polish", "Polish"},      {"german", "German"},      {"espanol", "Espanol"},
        {"ukrainian", "Ukrainian"},
    };
    for (const auto& [from, to] : kMap) {
        if (text == QString::fromUtf8(from)) return QString::fromUtf8(to);
    }
    // This fallback differs from the one for a missing value: no `Language` entry gives "english"
    // and so "English", while an entry that is present but empty or unknown ends here.
    return QStringLiteral("中文");
}

// For "/home/u/Documents" the result is "/home/u/Documents/PXOutput Books". If the library folder
// already exists inside that, the result gains a further level named after `now`, and ends in a
// slash. Nothing is created on disk; only the existence check touches it.
QString DefaultOutputDir(const QString& documentsDir, const QString& installerLanguage, const QDateTime& now) {
    QString base = documentsDir;
    if (!base.endsWith(u'/')) base += u'/';
    base += QStringLiteral("PXOutput Books");
    const QString rootName = installerLanguage == QLatin1String("english") ? QStringLiteral("Books")
                                                                           : QStringLiteral("书籍列表");
    if (!QFileInfo(base + u'/' + rootName).isDir()) return base;
    return base + u'/' + now.toString(QStringLiteral("yyyy-MM-dd HHmmss")) + u'/';
}

// These values deliberately stand apart from the member initialisers of AppSettings, which apply
// when a file lacks an element: ImageQuality is 95 here and 60 there, the black-and-white
// threshold 35 against 51. GongWenOCR, HWOCROptions and HWProcessMode are not set here and are not
// written by BuildDefaultDocument either, so they keep their initialisers.
AppSettings NewFileSettings(const DefaultConfigEnvironment& env) {
    const QString installerLanguage = ReadInstallerLanguage(env.languageIniPath);
    AppSettings v;
    v.LanguageMode = MapInstallerLanguage(installerLanguage);
    v.OutputImageFormat = "2";
    v.FlatOutputFormat = "2";
    v.AutoFlat = "1";
    v.RemoveFinger = "0";
    v.RemoveEdge = "0";
    v.AddPageIndex = "0";
    v.DeskVal = "0";
    v.Log = "0";
    v.OcrSaveType = "0";
    v.Threshold_FlatToBlackWhite = "35";
    v.DPIX = "400";
    v.DPIY = "400";
    v.ImageNamePrefix = "Image";
    v.ResolutionIndex = "0";
    v.ImageXuLie = "1";
    v.ImageQuality = "95";
    v.PDFQuality = "6";
    v.KeepVal_SaturationContrastSharpen = "0";
    v.BlankPaperCheck = "0";
    v.OcrElseOption = "0";
    v.OcrLanguage = "3";
    // Takes the raw installer text, not the mapped LanguageMode, because DefaultOutputDir compares
    // with lower-case "english".
    v.OutputDir = DefaultOutputDir(env.documentsDir, installerLanguage, env.now);
    v.ShowFlag = v.Left = v.Top = v.Right = v.Bottom = "0";
    v.ClrMode = "0";
    v.ScanType = "0";
    v.ImageProcessType = "0";
    v.DeskewCrop = "1";
    v.MultiDeskewCrop = "0";
    v.ImageType_SourceCheck = "0";
    v.ImageType_ProcessedCheck = "1";
    v.SplitCheck = "1";
    v.ExportType = "1";
    v.Image = "0";
    v.ExportDirectory = "";
    v.hasClick = false;
    v.Format = "AVI";
    v.Size = "1080P";
    v.FrameRate = "25";
    v.CompressionRatio = "4";
    v.SavePath = env.documentsDir;
    v.lastSelNode = "";
    v.OrderAdjust = "0";
    v.Type = "0";
    v.FontSize = "60";
    v.FontColor = "255";
    v.ShowText = QStringLiteral("书籍高拍仪");
    v.Angle = v.Alpha = v.x = v.y = "0";
    return v;
}

void BuildDefaultDocument(pugi::xml_document& doc, const AppSettings& v) {
    // Drops whatever the document held, so node handles obtained from it earlier become invalid.
    doc.reset();
    pugi::xml_node root = doc.append_child("Setting");
    AddText(root, "LanguageMode", v.LanguageMode);
    AddText(root, "OutputImageFormat", v.OutputImageFormat);
    AddText(root, "FlatOutputFormat", v.FlatOutputFormat);
    AddText(root, "AutoFlat", v.AutoFlat);
    AddText(root, "RemoveFinger", v.RemoveFinger);
    AddText(root, "RemoveEdge", v.RemoveEdge);
    AddText(root, "AddPageIndex", v.AddPageIndex);
    AddText(root, "DeskVal", v.DeskVal);
    AddText(root, "Log", v.Log);
    AddText(root, "OcrSaveType", v.OcrSaveType);
    AddText(root, "Threshold_FlatToBlackWhite", v.Threshold_FlatToBlackWhite);
    AddText(root, "DPIX", v.DPIX);
    AddText(root, "DPIY", v.DPIY);
    AddText(root, "ImageNamePrefix", v.ImageNamePrefix);
    AddText(root, "ResolutionIndex", v.ResolutionIndex);
    AddText(root, "ImageXuLie", v.ImageXuLie);
    AddText(root, "ImageQuality", v.ImageQuality);
    AddText(root, "PDFQuality", v.PDFQuality);
    AddText(root, "KeepVal_SaturationContrastSharpen", v.KeepVal_SaturationContrastSharpen);
    AddText(root, "BlankPaperCheck", v.BlankPaperCheck);
    AddText(root, "OcrElseOption", v.OcrElseOption);
    AddText(root, "OcrLanguage", v.OcrLanguage);
    AddText(root, "OutputDir", v.OutputDir);
    AddGroup(root, "CameraTracker", v);
    AddGroup(root, "CameraSetting", v);
    AddGroup(root, "ExportSetting", v);
    // Written as 1 or 0 to suit ReadFrom, which takes exactly "0" as false.
    root.append_child("TooltipState").append_child("StartScan").append_attribute("hasClick").set_value(v.hasClick ? 1 : 0);
    AddGroup(root, "VideoRecord", v);
    AddText(root, "lastSelNode", v.lastSelNode);
    AddText(root, "OrderAdjust", v.OrderAdjust);
    AddGroup(root, "WaterMark", v);
}

}  // namespace qm
