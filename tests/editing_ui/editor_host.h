#pragma once

// What the page editor's tests and the scripted tour share: a stand-in for the main
// window that records its messages, and mouse drags sent straight to a widget.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <cstdio>

#include "controls/host/main_window_host.h"
#include "core/texts/language_refresh.h"
#include "library/model/app_model.h"

namespace qm::editor_test {

struct StandInHost : MainWindowHost {
    AppModel model;
    ViewState state;
    LanguageRefreshList refresh;
    QStringList messages;  // "title|text"
    bool answer = true;    // every question is answered with this
    bool print = false;    // also print each message (the tour)
    BookNode* selected = nullptr;

    AppModel& Model() override { return model; }
    const ViewState& State() const override { return state; }
    bool SaveModel() override { return model.SaveModel(); }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        messages << title + "|" + text;
        if (print) std::printf("message: %s | %s\n", qPrintable(title), qPrintable(text));
        return answer;
    }
    bool EnsureBookSelected() override { return selected != nullptr; }
    bool EnterScanView() override { return true; }
    void EnterBrowseView() override {}
    void ShowPageTools(bool) override {}
    void ShowColourCode(int) override {}
    LanguageRefreshList& LanguageRefresh() override { return refresh; }
    void EnableAssist(int) override {}
    void ShowStartScan(bool) override {}
    void SetViewMode(int mode) override { state.viewMode = mode; }
    int ChosenCaptureMode() const override { return 3; }
    BookNode* SelectedTreeNode() const override { return selected; }
    void CaptureRequest(int) override {}
    QObject* StillReceiver() override { return nullptr; }
    QString SelectedBookFolder() const override { return {}; }
    void LeaveScanView() override {}
    void SetImageMergeFlag(bool on) override { state.imageMergeFlag = on; }
    bool AppendFileToSelectedBook(const QString&) override { return false; }
};

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Press at `from`, move in `steps` steps to `to`, release there.
inline void Drag(QWidget* widget, QPoint from, QPoint to, int steps = 2) {
    Mouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) Mouse(widget, QEvent::MouseMove, from + (to - from) * i / steps);
    Mouse(widget, QEvent::MouseButtonRelease, to);
}

}  // namespace qm::editor_test
