#include "app/ui/velloras_app.h"

#include <QDialog>

#include "core/base/program_folder.h"
#include "app/instance/single_instance.h"
#include "app/instance/unix_signals.h"
#include "core/log/app_log.h"
#include "imaging/fonts/font_families.h"
#include "app/ui/main_window.h"
#include "app/ui/splash_dialog.h"

namespace qm {
namespace {

const char kInstanceKey[] = "vellora 201704071028";

// Rejects every open dialog, the innermost first; each one's exec() then returns.
void CloseModalDialogs() {
    for (int guard = 0; guard < 64; ++guard) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) break;
        dialog->reject();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    }
}

}  // namespace

CVelloraApp::CVelloraApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quillmere Book Scanner"));
    setOrganizationName(QStringLiteral("Quillmere"));
    setQuitOnLastWindowClosed(false);
}

CVelloraApp* CVelloraApp::Instance() { return qobject_cast<CVelloraApp*>(QCoreApplication::instance()); }

int CVelloraApp::InitInstance() {
    // A second start shows the running program and ends before any window appears.
    SingleInstance instance(QString::fromLatin1(kInstanceKey));
    if (!instance.Claim()) return 0;

    InstallFontStandIns();
    UnixSignalWatcher signalWatcher;
    bool terminated = false;
    connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, this, [&](int) {
        terminated = true;
        // A modal box runs its own event loop, and before the main loop has started
        // quit() does nothing: the boxes are closed one by one, so a session ending
        // while a start-up message is open ends the program (which saves as usual).
        CloseModalDialogs();
        if (m_mainWindow) m_mainWindow->close();
        quit();
    });

    {
        CDlg_Splash splash;
        splash.exec();
    }
    if (terminated) return 0;

    CVelloraDlg mainWindow;
    m_mainWindow = &mainWindow;
    connect(&instance, &SingleInstance::activationRequested, &mainWindow, &CVelloraDlg::ActivateFromSecondInstance);
    mainWindow.Initialise(WritablePath(QStringLiteral("Config.xml")));
    mainWindow.show();
    connect(&mainWindow, &CVelloraDlg::closed, this, &QCoreApplication::quit);
    // Messages about the settings file and the library, then the library folder when
    // the stored one cannot be used; a termination closes them (see above).
    if (!terminated) mainWindow.RunStartupSteps();
    const int code = terminated ? 0 : exec();
    m_mainWindow = nullptr;
    return code;  // the main window is destroyed here, which saves the model
}

}  // namespace qm
