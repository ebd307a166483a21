#include "app/ui/velloras_app.h"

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

// The damaged settings file was moved aside: words outside the text table, in the
// two languages of the program's own literals.
QString BrokenFileMessage(const AppModel::LoadOutcome& outcome, const QString& languageMode) {
    const bool chinese = languageMode == QStringLiteral("中文");
    if (outcome.brokenFileKeptAs.isEmpty()) {
        return chinese ? QStringLiteral("无法读取设置文件：\\n%1\\n本次运行的更改不会被保存。").arg(outcome.brokenFile)
                       : QStringLiteral("The settings file could not be read:\\n%1\\nChanges made in this run "
                                        "cannot be saved.")
                             .arg(outcome.brokenFile);
    }
    return chinese ? QStringLiteral("设置文件已损坏，已另存为：\\n%1\\n程序已使用新的设置文件继续运行。")
                         .arg(outcome.brokenFileKeptAs)
                   : QStringLiteral("The settings file was damaged and has been kept as:\\n%1\\nThe program "
                                    "continues with a new settings file.")
                         .arg(outcome.brokenFileKeptAs);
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
    const AppModel::LoadOutcome outcome = mainWindow.Initialise(WritablePath(QStringLiteral("Config.xml")));
    mainWindow.show();
    connect(&mainWindow, &CVelloraDlg::closed, this, &QCoreApplication::quit);
    if (!outcome.brokenFile.isEmpty() && mainWindow.showMessage) {
        const QString title = mainWindow.Model().texts.Text(QStringLiteral("MessageBox"), QStringLiteral("Warning"));
        mainWindow.showMessage(title, BrokenFileMessage(outcome, mainWindow.Model().settings.LanguageMode), false);
    }
    const int code = terminated ? 0 : exec();
    m_mainWindow = nullptr;
    return code;  // the main window is destroyed here, which saves the model
}

}  // namespace qm
