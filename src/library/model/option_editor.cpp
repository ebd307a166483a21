/*
 * Turns the dialog's input into stored setting texts and back. The setters write straight into the
 * AppSettings the editor refers to, which must outlive it, and saving the file is not done here.
 * Where input can be corrected or refused, the return value tells the dialog what to show. The
 * output folder functions change no setting: they answer whether a change is allowed and which
 * path would result.
 */
#include "library/model/option_editor.h"

#include <algorithm>

#include "core/base/stored_number.h"
#include "core/settings/app_settings.h"
#include "library/actions/output_folder.h"
#include "library/tree/book_tree.h"

namespace qm {

bool OptionEditor::SetResolutionIndex(int index, int noRestartUpTo) {
    const int previous = TextToInt(m_settings.ResolutionIndex);
    m_settings.ResolutionIndex = QString::number(index);
    // Both indexes must lie within the limit to avoid a restart. With a limit of 2, going from 1
    // to 2 needs none, but 1 to 3 and 3 to 1 do. A limit of -1 restarts for any index from 0 up,
    // even an unchanged one.
    return !(previous <= noRestartUpTo && index <= noRestartUpTo);
}

void OptionEditor::SetDpiX(const QString& text) { m_settings.DPIX = text.trimmed(); }
void OptionEditor::SetDpiY(const QString& text) { m_settings.DPIY = text.trimmed(); }
void OptionEditor::SetNamePrefix(const QString& text) { m_settings.ImageNamePrefix = text.trimmed(); }
void OptionEditor::SetPageOrder(bool leftFirst) { m_settings.ImageXuLie = leftFirst ? "1" : "2"; }

void OptionEditor::SetImageQuality(Quality quality) {
    m_settings.ImageQuality = quality == Quality::High ? "100" : quality == Quality::Standard ? "95" : "10";
}

void OptionEditor::SetPdfQuality(Quality quality) {
    m_settings.PDFQuality = quality == Quality::High ? "9" : quality == Quality::Standard ? "6" : "1";
}

OptionEditor::Quality OptionEditor::ImageQualityOf(const QString& stored) {
    const int value = TextToInt(stored);
    // Stored values need not be ones the setter writes, so ranges are used: 50 reads as standard,
    // 10 and below as low.
    return value >= 100 ? Quality::High : value > 10 ? Quality::Standard : Quality::Low;
}

OptionEditor::Quality OptionEditor::PdfQualityOf(const QString& stored) {
    // As for images, values between the written steps count as standard: 2 to 8 do, 1 and below is
    // low.
    const int value = TextToInt(stored);
    return value >= 9 ? Quality::High : value > 1 ? Quality::Standard : Quality::Low;
}

QString OptionEditor::SetDeskVal(const QString& text) {
    const QString trimmed = text.trimmed();
    const int value = TextToInt(trimmed);
    // A blank edit stays blank while the operator types; anything else is held in range.
    m_settings.DeskVal = trimmed.isEmpty() ? trimmed : QString::number(std::clamp(value, 0, 100));
    return m_settings.DeskVal;
}

void OptionEditor::SetImageFormat(int format) { m_settings.SetOutputImageFormat(format); }

bool OptionEditor::SetFlatFormat(int format) {
    const int image = m_settings.OutputImageFormatValue();
    // A black or grey image cannot give a colour flat file, so black is stored before the refusal
    // is returned.
    if (format != 0 && (image == 0 || image == 1)) {
        m_settings.SetFlatOutputFormat(0);
        return false;
    }
    m_settings.SetFlatOutputFormat(format);
    return true;
}

bool OptionEditor::NameCharacterAllowed(QChar c) {
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|~!@#$%^&;,{}'") +
                                    QString(QChar(0xFF1F)) + QChar(0x3010) + QChar(0x3011) + QChar(0x3001) +
                                    QChar(0x2026) + QChar(0x2018) + QChar(0x3002) + QChar(0x300A) + QChar(0x300B) +
                                    QChar(0xFF1A);
    return !kRefused.contains(c);
}

QString OptionEditor::TypeIntoName(const QString& current, QChar typed) {
    // The limit is tested before the typed character is added: a text of 20 still grows to 21, and
    // the next character typed cuts it back to its last 20.
    if (current.size() > kNameLimit) return current.right(kNameLimit);
    if (!NameCharacterAllowed(typed)) return current;
    return current + typed;
}

bool OptionEditor::OutputFolderChangeAllowed(const BookTree& tree) {
    const BookNode* root = tree.Root();
    // Any child of the root blocks the change, even a category that holds no book.
    return !root || root->children.empty();
}

QString OptionEditor::OutputFolderFor(const QString& chosen, const QDateTime& now) const {
    // No existing root name is passed, so a chosen folder that already holds a library root gets
    // the time-stamped subfolder.
    return OutputDirForChoice(chosen, m_settings.LanguageMode, now);
}

}  // namespace qm
