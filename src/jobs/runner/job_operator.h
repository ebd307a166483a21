#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

// The operator as a job sees it. The waiting window implements it with message boxes
// and file dialogs shown on the user-interface thread over the job window (a call from
// the worker blocks until the operator answered); the command line implements it
// without asking anybody. Every function may be called from the job's worker thread.
class JobOperator {
public:
    virtual ~JobOperator() = default;

    // A message box; true for OK. With `twoButtons` false it only informs.
    virtual bool Ask(const QString& title, const QString& text, bool twoButtons) = 0;

    // A save-file dialog; empty for Cancel. `filter` is a Qt name filter.
    virtual QString ChooseSaveFile(const QString& title, const QString& startPath, const QString& filter) = 0;
    // A folder dialog; empty for Cancel.
    virtual QString ChooseFolder(const QString& title, const QString& startFolder) = 0;
    // A file dialog for several existing files; empty for Cancel.
    virtual QStringList ChooseFiles(const QString& title, const QString& startFolder, const QString& filter) = 0;

    // Message 10013: the job produced `path`; the operator is asked whether to open it.
    virtual void OfferToOpen(const QString& path) = 0;
    // Opens a file or folder with the desktop's program for it.
    virtual void OpenPath(const QString& path) = 0;

    // Runs `work` on the user-interface thread and waits for it (for a job that must
    // change the model, e.g. store a setting the operator just chose).
    virtual void RunOnInterfaceThread(const std::function<void()>& work) = 0;

    // Message 1025: recognition progress of the OCR helper in percent.
    virtual void OcrProgress(int percent) = 0;
};

// An operator nobody answers: every question is "no", nothing is chosen or opened.
class AbsentOperator : public JobOperator {
public:
    bool Ask(const QString&, const QString&, bool) override { return false; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QStringList ChooseFiles(const QString&, const QString&, const QString&) override { return {}; }
    void OfferToOpen(const QString&) override {}
    void OpenPath(const QString&) override {}
    void RunOnInterfaceThread(const std::function<void()>& work) override { work(); }
    void OcrProgress(int) override {}
};

}  // namespace qm
