// The main window as the capture windows see it, for the window tests: every service
// answers plainly; a test overrides what it watches.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "controls/host/main_window_host.h"
#include "core/texts/language_refresh.h"
#include "library/model/app_model.h"

namespace qm::test {

class StandInHost : public MainWindowHost {
public:
    explicit StandInHost(QObject* stillReceiver) : stillReceiver_(stillReceiver) {}

    AppModel& Model() override { return model; }
    const ViewState& State() const override { return state; }
    bool SaveModel() override { return true; }
    bool ShowMessage(const QString&, const QString&, bool) override { return false; }
    bool EnsureBookSelected() override { return true; }
    bool EnterScanView() override { return true; }
    void EnterBrowseView() override {}
    void ShowPageTools(bool) override {}
    void ShowColourCode(int) override {}
    void EnableAssist(int) override {}
    void ShowStartScan(bool) override {}
    int ChosenCaptureMode() const override { return 3; }
    BookNode* SelectedTreeNode() const override { return nullptr; }
    void CaptureRequest(int) override {}
    LanguageRefreshList& LanguageRefresh() override { return refresh; }
    QObject* StillReceiver() override { return stillReceiver_; }
    QString SelectedBookFolder() const override { return {}; }
    void SetViewMode(int mode) override { state.viewMode = mode; }
    void LeaveScanView() override {}
    void SetImageMergeFlag(bool on) override { state.imageMergeFlag = on; }
    bool AppendFileToSelectedBook(const QString&) override { return false; }

    AppModel model;
    ViewState state;
    LanguageRefreshList refresh;

private:
    QObject* stillReceiver_;
};

// Runs the event loop until `pred` holds or `ms` have passed; true when it held.
template <typename Pred>
bool Until(Pred pred, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace qm::test
