#pragma once

#include <QStringList>

#include <functional>
#include <map>

#include "controls/panel_widget.h"

namespace qm {

class AppModel;
class FButton;
class FStatic;
struct JobRequest;

// The batch panel at the bottom of the browse view: colour mode, rotate, crop,
// saturation/contrast/sharpness and print over the ticked pages of the book.
class CDlg_BatchProcess : public PanelWidget {
    Q_OBJECT
public:
    enum Control : int { IdColour = 1002, IdRotate = 1003, IdCrop = 1004, IdTone = 1005, IdPrint = 1006 };

    explicit CDlg_BatchProcess(AppModel& model, QWidget* parent = nullptr);

    // A button: asks for the parameters in its dialog and runs the batch job (print: the
    // batch print). Nothing ticked: tells the operator and does nothing.
    void OnButton(int id);
    FButton* Button(int id) const;
    // Re-reads the captions after a language change.
    void RefreshTexts() override;

    // What the panel needs of the page list (set by the main window).
    std::function<bool()> anyTicked;
    std::function<int(const JobRequest&)> runBatch;
    std::function<QStringList()> tickedPrintFiles;
    // The parameter dialog of a button, run modally; replaceable in tests. Fills the
    // request and returns true on OK.
    std::function<bool(int id, JobRequest& request)> askParameters;
    std::function<void(const QString& title, const QString& text)> showMessage;
    std::function<void(const QStringList& files)> printFiles;

signals:
    // A colour job ended; the main window's colour buttons follow the code.
    void ColourModeApplied(int code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool AskWithDialog(int id, JobRequest& request);
    void PlaceControls();

    AppModel& m_model;
    FStatic* m_caption;
    std::map<int, FButton*> m_buttons;
};

}  // namespace qm
