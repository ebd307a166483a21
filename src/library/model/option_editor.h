#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

struct AppSettings;
class BookTree;

// The rules of the options dialog without its window: each control's value as it is
// written into the settings at once, the checks on typed text, and the choice of a new
// output folder. The dialog shows what these functions return.
class OptionEditor {
public:
    explicit OptionEditor(AppSettings& settings) : m_settings(settings) {}

    // ResolutionIndex as "%d". True when the camera preview has to restart for it:
    // not when the old and the new index both lie within `noRestartUpTo` (the camera
    // model's range that needs no restart; -1 when every change restarts).
    bool SetResolutionIndex(int index, int noRestartUpTo);
    // DPIX, DPIY and ImageNamePrefix: the text trimmed of surrounding blanks.
    void SetDpiX(const QString& text);
    void SetDpiY(const QString& text);
    void SetNamePrefix(const QString& text);
    // ImageXuLie 1 (left page first) or 2 (right page first).
    void SetPageOrder(bool leftFirst);
    // ImageQuality 100, 95, 10 and PDFQuality 9, 6, 1 for high, standard, low.
    enum class Quality { High, Standard, Low };
    void SetImageQuality(Quality quality);
    void SetPdfQuality(Quality quality);
    static Quality ImageQualityOf(const QString& stored);
    static Quality PdfQualityOf(const QString& stored);
    // DeskVal: the text trimmed and held within 0..100. Returns the text the edit must
    // show (the stored value), which differs from `text` when it was corrected.
    QString SetDeskVal(const QString& text);
    // OutputImageFormat 0 black, 1 grey, 2 colour; black and grey also force the flat
    // format to black. FlatOutputFormat 0 black or 2 colour; colour is refused (false,
    // black kept) while the image format is black or grey.
    void SetImageFormat(int format);
    bool SetFlatFormat(int format);
    // "0"/"1" switches.
    static QString Switch(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

    // The naming rule: whether a typed character may go into the edit, and the text after
    // typing into an edit that already holds `current` (over 20 characters: the typed
    // character is dropped and the text cut to its last 20).
    static bool NameCharacterAllowed(QChar c);
    static constexpr int kNameLimit = 20;
    static QString TypeIntoName(const QString& current, QChar typed);

    // Whether the output folder may change now: only while the library holds no book,
    // since the books' folders would stay behind, unreachable from the new library.
    static bool OutputFolderChangeAllowed(const BookTree& tree);
    // The new OutputDir for a chosen folder: a trailing '/', and inside it a time-stamped
    // folder when the chosen one already holds a library root folder.
    QString OutputFolderFor(const QString& chosen, const QDateTime& now) const;

private:
    AppSettings& m_settings;
};

}  // namespace qm
