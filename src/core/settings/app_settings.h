#pragma once

#include <QString>

namespace pugi {
class xml_document;
}

namespace qm {

// Every persistent setting, kept as text exactly as read; users convert with
// TextToInt at each use. The members carry the names of their XML elements and
// attributes and start with their built-in values.
struct AppSettings {
    QString LanguageMode = QStringLiteral("English");
    QString OutputImageFormat = QStringLiteral("2");
    QString FlatOutputFormat;
    QString AutoFlat = QStringLiteral("0");
    QString RemoveFinger = QStringLiteral("0");
    QString RemoveEdge = QStringLiteral("1");
    QString AddPageIndex = QStringLiteral("0");
    QString DeskVal = QStringLiteral("10");
    QString Log = QStringLiteral("0");
    QString Threshold_FlatToBlackWhite = QStringLiteral("51");
    QString OcrSaveType;
    QString DPIX = QStringLiteral("400");
    QString DPIY = QStringLiteral("400");
    QString ImageNamePrefix = QStringLiteral("Image");
    QString ResolutionIndex = QStringLiteral("1");
    QString ImageXuLie = QStringLiteral("1");
    QString ImageQuality = QStringLiteral("60");
    QString PDFQuality = QStringLiteral("6");
    QString KeepVal_SaturationContrastSharpen = QStringLiteral("0");
    QString BlankPaperCheck;  // read only: never written back
    QString OcrElseOption;
    QString OcrLanguage;
    QString OutputDir;
    // Attributes of CameraTracker.
    QString ShowFlag, Left, Top, Right, Bottom;
    // Attributes of CameraSetting.
    QString ClrMode = QStringLiteral("0");
    QString ScanType = QStringLiteral("0");
    QString ImageProcessType = QStringLiteral("0");
    QString DeskewCrop = QStringLiteral("0");
    QString MultiDeskewCrop = QStringLiteral("0");
    // Children of ExportSetting.
    QString ImageType_SourceCheck = QStringLiteral("0");
    QString ImageType_ProcessedCheck = QStringLiteral("0");
    QString SplitCheck = QStringLiteral("1");
    QString ExportType = QStringLiteral("1");
    QString Image = QStringLiteral("0");
    QString ExportDirectory;
    // Attribute of TooltipState/StartScan.
    bool hasClick = false;
    // Children of VideoRecord.
    QString Format, Size, FrameRate, CompressionRatio, SavePath;
    QString lastSelNode;
    QString OrderAdjust = QStringLiteral("0");
    // Attributes of WaterMark.
    QString Type, FontSize, FontColor, ShowText, Angle, Alpha, x, y;
    QString GongWenOCR = QStringLiteral("0");
    QString HWOCROptions = QStringLiteral("0");
    QString HWProcessMode;

    QString filePath;  // the file the settings were read from

    // Typed readers and writers used across the program.
    int OutputImageFormatValue() const;
    int FlatOutputFormatValue() const;
    bool AutoFlatOn() const;
    bool RemoveFingerOn() const;
    void SetOutputImageFormat(int value);  // 0 or 1 also force FlatOutputFormat to 0
    void SetFlatOutputFormat(int value);
    void SetAutoFlat(bool on);
    void SetRemoveFinger(bool on);

    // Reads every known setting from the document (later occurrences win; unknown
    // elements are skipped).
    void ReadFrom(const pugi::xml_document& doc);
    // Updates the known settings present in the document in place; absent ones are
    // not created (except OutputDir, once it has a value) and BlankPaperCheck is never
    // written.
    void WriteInto(pugi::xml_document& doc) const;
};

}  // namespace qm
