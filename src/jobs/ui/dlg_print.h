#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

#include "controls/skinned_dialog.h"
#include "jobs/batch/print_layout.h"

class QComboBox;
class QPrinter;

namespace qm {

class FButton;
class FRadioButton;
class UiTexts;

// The print dialog for one picture: printer, paper, orientation, alignment and scaling,
// with a preview of where the picture lands on the sheet.
class CDlg_Print : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int {
        IdPrint = 1006,
        IdCancel = 1007,
        IdLandscape = 1009,
        IdPortrait = 1010,
        IdPrinters = 1000,
        IdPaper = 1001,
        IdHorizontal = 1002,
        IdVertical = 1003,
        IdScaling = 1005,
    };
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 500;

    CDlg_Print(const UiTexts& texts, const QString& imagePath, QWidget* parent = nullptr);
    ~CDlg_Print() override;

    PrintChoice Choice() const;
    // The sheet of the selected printer in its pixels; nominal 600 dpi without a printer,
    // so the preview still shows the layout.
    QSize SheetPixels() const;
    // The preview's target area and the placement drawn in it.
    QRect PreviewArea() const;
    PrintPlacement PreviewPlacement() const;

    // Print (1006): prints one sheet and closes; without a printer, or when the printer
    // refuses the document, tells the operator and stays open.
    void OnPrint();

    QComboBox* Printers() const { return m_printers; }
    QComboBox* Papers() const { return m_papers; }
    QComboBox* Horizontal() const { return m_horizontal; }
    QComboBox* Vertical() const { return m_vertical; }
    QComboBox* Scaling() const { return m_scaling; }
    FRadioButton* Landscape() const { return m_landscape; }
    FRadioButton* Portrait() const { return m_portrait; }

    // The printer for a name (a PDF printer in tests) and the message box.
    std::function<std::unique_ptr<QPrinter>(const QString& name)> makePrinter;
    std::function<void(const QString& title, const QString& text)> showMessage;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString Word(const char* section, const char* key, const char* fallback) const;
    QComboBox* MakeList(int id, const char* key, const char* fallback, int row);
    FRadioButton* MakeOrientation(int id, const char* key, const char* fallback, int x, int y);
    void OnPrinterChanged();

    const UiTexts& m_texts;
    QString m_imagePath;
    QImage m_picture;      // the picture, scaled down for the screen
    QSize m_pictureSize;   // its size in the file
    QSize m_dpi;           // the selected printer's resolution
    QComboBox* m_printers;
    QComboBox* m_papers;
    QComboBox* m_horizontal;
    QComboBox* m_vertical;
    QComboBox* m_scaling;
    FRadioButton* m_landscape;
    FRadioButton* m_portrait;
    FButton* m_print;
    FButton* m_cancel;
};

// Opens the print dialog for the picture file (the main window's print command).
// QDialog::Accepted when a sheet was printed.
int OpenPrintDialog(const UiTexts& texts, const QString& imagePath, QWidget* parent);

// The batch print of the ticked pages' processed halves (`files`, in page order): the
// system print dialog, then one sheet per existing file. Tells the operator when no page
// is ticked or no printer is installed.
void PrintTickedPages(const UiTexts& texts, const QStringList& files, QWidget* parent);

}  // namespace qm
