/*
 * Lets the operator choose how one picture is placed on a sheet, previews the result and prints
 * it. The controls are the only store of the choices: Choice gathers them for both the preview and
 * the print, so the two work from the same values. A change of printer refreshes the stored
 * resolution, while other changes just request a repaint, which computes the placement anew.
 * Printing builds a fresh printer object and works from the file path, not from the reduced
 * preview picture. A separate function prints a whole list of files through the system print
 * dialog.
 */
#include "jobs/ui/dlg_print.h"

#include <QComboBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/radio_button.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"
#include "core/texts/text_table.h"
#include "jobs/ui/print_pages.h"
#include "pipeline/pages/image_decode.h"

namespace qm {
namespace {

constexpr int kLeft = 24;
constexpr int kLabelWidth = 130;
constexpr int kListWidth = 190;
// Stands in for both directions until a valid printer reports its own resolution.
constexpr int kNominalDpi = 600;
constexpr int kPreviewSide = 1200;  // the preview's copy of the picture, longer side

}  // namespace

// The texts are kept by reference and must outlive the dialog.
CDlg_Print::CDlg_Print(const UiTexts& texts, const QString& imagePath, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)), m_texts(texts), m_imagePath(imagePath) {
    setObjectName(QStringLiteral("CDlg_Print"));
    SetTitle(Word("Setting", "BatchProcess_Print", "Print"));
    SetTipVisible(false);
    setStyleSheet(QStringLiteral(
        "QComboBox { background: rgb(70,70,74); color: white; border: 1px solid rgb(110,110,116);"
        " padding: 2px; font-family: Tahoma; font-size: 10pt; }"
        "QComboBox QAbstractItemView { background: rgb(70,70,74); color: white;"
        " selection-background-color: rgb(47,128,237); }"));

    m_printers = MakeList(IdPrinters, "PrintSetting_Printer", "Printer", 0);
    m_papers = MakeList(IdPaper, "PrintSetting_PageSize", "Paper size", 1);
    MakeLabel(0, Word("PrintSetting", "PrintSetting_PageOrient", "Orientation"))
        ->setGeometry(kLeft, 48 + 2 * 48, kLabelWidth, 26);
    // Row 2 of the grid that MakeList uses, y = 48 + 2 * 48 = 144, with both buttons side by side.
    m_landscape = MakeOrientation(IdLandscape, "PrintSetting_PageOrientH", "Landscape", kLeft + kLabelWidth, 48 + 2 * 48);
    m_portrait = MakeOrientation(IdPortrait, "PrintSetting_PageOrientV", "Portrait", kLeft + kLabelWidth + 100, 48 + 2 * 48);
    m_horizontal = MakeList(IdHorizontal, "PrintSetting_LayoutH", "Horizontal", 3);
    m_vertical = MakeList(IdVertical, "PrintSetting_LayoutV", "Vertical", 4);
    m_scaling = MakeList(IdScaling, "PrintSetting_PrintRatio", "Scaling", 5);

    // Without a printer the list holds one message line. makePrinter later recognises that line as
    // no printer name and returns null.
    for (const QString& name : PrinterNames()) m_printers->addItem(name);
    if (m_printers->count() == 0)
        m_printers->addItem(Word("PrintSetting", "PrintSetting_NoPrinter", "No printer is installed."));
    // The rows must keep the order of PrintPapers(), because SheetPixels uses the selected row as
    // an index into it.
    for (const PrintPaper& paper : PrintPapers()) m_papers->addItem(QString::fromUtf8(paper.text), paper.itemData);
    m_papers->setCurrentIndex(kDefaultPrintPaperRow);
    const std::pair<QComboBox*, std::array<std::pair<const char*, const char*>, 3>> choices[] = {
        {m_horizontal, {{{"PrintSetting_LayoutH_Left", "Left"}, {"PrintSetting_LayoutH_Center", "Centre"},
                         {"PrintSetting_LayoutH_Right", "Right"}}}},
        {m_vertical, {{{"PrintSetting_LayoutV_Top", "Top"}, {"PrintSetting_LayoutV_Center", "Middle"},
                       {"PrintSetting_LayoutV_Bottom", "Bottom"}}}},
        {m_scaling, {{{"PrintSetting_PrintSrc", "Actual size"}, {"PrintSetting_PrintFitable", "Fit"},
                      {"PrintSetting_PrintFill", "Fill"}}}},
    };
    // The item data 0, 1 or 2 is what Choice passes on as alignment or scaling, so the order of
    // the three texts carries meaning. Index 1 preselects Centre, Middle and Fit.
    for (const auto& [list, items] : choices) {
        for (int i = 0; i < 3; ++i) list->addItem(Word("PrintSetting", items[size_t(i)].first, items[size_t(i)].second), i);
        list->setCurrentIndex(1);
    }
    m_portrait->setChecked(true);

    m_print = MakeTextButton(IdPrint, Word("Setting", "BatchProcess_Print", "Print"));
    m_cancel = MakeTextButton(IdCancel, Word("Wizard", "ButtonCancel", "Cancel"));
    m_print->move(kLeft + 20, kHeight - 50);
    m_cancel->move(kLeft + 20 + m_print->width() + 24, kHeight - 50);

    // Two sizes are kept: the reduced picture for drawing, and the size in the file for the
    // layout. paintEvent converts between them.
    const DecodedImage decoded = DecodeImageFile(imagePath, kPreviewSide);
    m_picture = decoded.image;
    m_pictureSize = decoded.fullSize;

    // Set before OnPrinterChanged runs at the end of the constructor, which already calls it.
    makePrinter = [](const QString& name) -> std::unique_ptr<QPrinter> {
        // The list shows a message instead of a name when there is no printer.
        if (!PrinterNames().contains(name)) return nullptr;
        return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    };
    showMessage = [this](const QString& title, const QString& text) { CDlg_MessageBox::Show(this, text, title, false); };

    // Connected after the lists are filled, so filling them triggers no repaint.
    for (QComboBox* list : {m_papers, m_horizontal, m_vertical, m_scaling})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { update(); });
    connect(m_printers, &QComboBox::currentIndexChanged, this, &CDlg_Print::OnPrinterChanged);
    // The pair is kept exclusive by hand: the clicked button is set and the other cleared, so a
    // click on the button already chosen leaves it chosen.
    for (FRadioButton* radio : {m_landscape, m_portrait})
        connect(radio, &FRadioButton::clicked, this, [this, radio] {
            m_landscape->setChecked(radio == m_landscape);
            m_portrait->setChecked(radio == m_portrait);
            update();
        });
    connect(m_print, &FButton::clicked, this, &CDlg_Print::OnPrint);
    connect(m_cancel, &FButton::clicked, this, &QDialog::reject);
    connect(CloseButton(), &FButton::clicked, this, &QDialog::reject);
    // Sets m_dpi for the preselected printer before the first paint needs it.
    OnPrinterChanged();
}

CDlg_Print::~CDlg_Print() = default;

QString CDlg_Print::Word(const char* section, const char* key, const char* fallback) const {
    return m_texts.TextOr(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Rows are 48 pixels apart: row 3 starts at y = 48 + 3 * 48 = 192. The label takes the left column
// and the list starts at kLeft + kLabelWidth = 154.
QComboBox* CDlg_Print::MakeList(int id, const char* key, const char* fallback, int row) {
    const int y = 48 + row * 48;
    MakeLabel(0, Word("PrintSetting", key, fallback))->setGeometry(kLeft, y, kLabelWidth, 26);
    auto* list = new QComboBox(this);
    list->setProperty("controlId", id);
    list->setGeometry(kLeft + kLabelWidth, y, kListWidth, 28);
    return list;
}

FRadioButton* CDlg_Print::MakeOrientation(int id, const char* key, const char* fallback, int x, int y) {
    auto* radio = new FRadioButton(this);
    radio->setProperty("controlId", id);
    // The constructor's click handler does the switching instead.
    radio->setAutoExclusive(false);
    radio->SetPictures(SkinPath("RadioButton/unchecked.png"), SkinPath("RadioButton/checked.png"),
                       SkinPath("RadioButton/unchecked_hover.png"), SkinPath("RadioButton/checked_hover.png"),
                       SkinPath("RadioButton/disabled.png"));
    radio->SetTextFont(QStringLiteral("Tahoma"), 10, false);
    radio->SetTextColor(Qt::white);
    radio->SetAlign(AlignLeftTop);
    radio->SetText(Word("PrintSetting", key, fallback));
    radio->setGeometry(x, y + 3, 96, 22);
    BorrowBackground(radio);
    return radio;
}

void CDlg_Print::OnPrinterChanged() {
    // Reset first, so that a printer that can't be opened does not leave the previous printer's
    // resolution in place.
    m_dpi = QSize(kNominalDpi, kNominalDpi);
    if (const std::unique_ptr<QPrinter> printer = makePrinter(m_printers->currentText()); printer && printer->isValid())
        m_dpi = QSize(printer->logicalDpiX(), printer->logicalDpiY());
    update();
}

PrintChoice CDlg_Print::Choice() const {
    PrintChoice choice;
    // currentIndex() is -1 when nothing is selected; row 0 is used then, which keeps the index
    // into PrintPapers() from being negative.
    choice.paperRow = std::max(0, m_papers->currentIndex());
    choice.landscape = m_landscape->isChecked();
    choice.horizontal = m_horizontal->currentData().toInt();
    choice.vertical = m_vertical->currentData().toInt();
    choice.scaling = m_scaling->currentData().toInt();
    return choice;
}

QSize CDlg_Print::SheetPixels() const {
    const PrintChoice choice = Choice();
    // Horizontal and vertical resolution are passed separately, since a printer may have different
    // ones.
    return PagePixels(PrintPapers()[size_t(choice.paperRow)], choice.landscape, m_dpi.width(), m_dpi.height());
}

QRect CDlg_Print::PreviewArea() const {
    // Both corners belong to a QRect made from two points. In a window of 820 by 500 the area runs
    // from (330, 40) to (810, 490), which is 481 by 451 pixels.
    return QRect(QPoint(width() / 2 - 80, 40), QPoint(width() - 10, height() - 10));
}

PrintPlacement CDlg_Print::PreviewPlacement() const {
    // Uses the picture's size in the file, not that of the screen copy, as a print at actual size
    // depends on the file's pixels.
    return LayoutImage(QRectF(PreviewArea()), m_pictureSize, SheetPixels(), Choice());
}

void CDlg_Print::paintEvent(QPaintEvent* event) {
    SkinnedDialog::paintEvent(event);
    const PrintPlacement placement = PreviewPlacement();
    QPainter painter(this);
    // The white sheet is drawn even when there is no picture to put on it.
    painter.fillRect(placement.page, Qt::white);
    if (placement.Empty() || m_picture.isNull()) return;
    // The screen copy is smaller than the file: scale the source rectangle with it.
    const double sx = double(m_picture.width()) / m_pictureSize.width();
    // For a file of 4800 by 3600 and a screen copy of 1200 by 900 both factors are 0.25, so a
    // source rectangle at x = 400 with width 2000 becomes x = 100 with width 500.
    const double sy = double(m_picture.height()) / m_pictureSize.height();
    const QRectF source(placement.source.x() * sx, placement.source.y() * sy, placement.source.width() * sx,
                        placement.source.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement.drawn, m_picture, source);
}

// Only a successful print reaches accept(). The two failure paths show a message and return, so
// the operator can pick another printer and try again.
void CDlg_Print::OnPrint() {
    const QString title = Word("MessageBox", "Tooltip", "Tip");
    std::unique_ptr<QPrinter> printer = makePrinter ? makePrinter(m_printers->currentText()) : nullptr;
    if (!printer || !printer->isValid()) {
        showMessage(title, Word("PrintSetting", "PrintSetting_NoPrinter", "No printer is installed."));
        return;
    }
    QString error;
    if (!PrintPicture(*printer, m_imagePath, Choice(), &error)) {
        showMessage(title, error);
        return;
    }
    accept();
}

int OpenPrintDialog(const UiTexts& texts, const QString& imagePath, QWidget* parent) {
    CDlg_Print dialog(texts, imagePath, parent);
    return dialog.exec();
}

// Both checks come before the system dialog, so it is not opened when there is nothing to print or
// nowhere to print it. Cancelling that dialog ends the function without a message.
void PrintTickedPages(const UiTexts& texts, const QStringList& files, QWidget* parent) {
    const QString title = texts.TextOr("MessageBox", "Tooltip", "Tip");
    if (files.isEmpty()) {
        CDlg_MessageBox::Show(parent, texts.TextOr("MessageBox", "NoProcessImageSelected", "No page is ticked."), title, false);
        return;
    }
    if (PrinterNames().isEmpty()) {
        CDlg_MessageBox::Show(parent, texts.TextOr("PrintSetting", "PrintSetting_NoPrinter", "No printer is installed."),
                              title, false);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The dialog writes the operator's selection into this printer object, which PrintSheets then
    // uses. The printer is declared first and so outlives the dialog.
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    // A negative result means failure and comes with an error text; zero or more ends quietly.
    if (PrintSheets(printer, files, &error) < 0) CDlg_MessageBox::Show(parent, error, title, false);
}

}  // namespace qm
