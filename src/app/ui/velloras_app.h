#pragma once

#include <QApplication>

namespace qm {

class CVelloraDlg;

// The application: a single instance, the splash, then the main window until the
// operator quits or the session ends.
class CVelloraApp : public QApplication {
    Q_OBJECT
public:
    CVelloraApp(int& argc, char** argv);

    // Runs the program; returns the exit code.
    int InitInstance();

    CVelloraDlg* MainWindow() const { return m_mainWindow; }
    static CVelloraApp* Instance();

private:
    CVelloraDlg* m_mainWindow = nullptr;
};

}  // namespace qm
