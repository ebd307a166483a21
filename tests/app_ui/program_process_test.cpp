// The program as a process: first start, a second start, and the end of the session.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <pugixml.hpp>

#include "core/settings/config_file.h"

namespace {

QProcessEnvironment ProgramEnvironment(const QString& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLMERE_PROGRAM_DIR", dir + "/program");
    env.insert("XDG_RUNTIME_DIR", dir + "/runtime");
    env.insert("HOME", dir + "/home");
    env.insert("XDG_CONFIG_HOME", dir + "/home/.config");
    return env;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QThread::msleep(50);
    }
    return true;
}

}  // namespace

TEST(ProgramProcess, SecondStartActivatesTheFirstAndSigtermSavesAndEnds) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("runtime");
    // Qt refuses a runtime folder that others can read and falls back to a shared one,
    // where another running copy of the program would answer as the first instance.
    QFile::setPermissions(tmp.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(tmp.path()).mkpath("home");
    const QString config = tmp.path() + "/program/Config.xml";

    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(tmp.path()));
    first.start(QM_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The splash shows for about two seconds, then the main window writes its settings.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(config); }, 60000)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(tmp.path()));
    second.start(QM_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    QByteArray firstOutput;
    ASSERT_TRUE(WaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAllStandardError();
        return firstOutput.contains("brought to the front by a second start");
    }, 15000));

    // Change the file behind the program's back: saving at the end rewrites the value
    // the program holds, which shows that the model was saved.
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("<DPIX>400</DPIX>"));
    text.replace("<DPIX>400</DPIX>", "<DPIX>123</DPIX>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    QElapsedTimer shutdown;
    shutdown.start();
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_LT(shutdown.elapsed(), 3000) << "the program must end within 3 seconds of SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    pugi::xml_document doc;
    ASSERT_EQ(qm::LoadConfigDocument(config, doc), qm::ConfigLoadStatus::Ok);
    EXPECT_STREQ(doc.document_element().child("DPIX").text().get(), "400");
}
