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

// Changes DPIX from 400 to 123 in the file the program holds: a save at the end writes
// 400 back, which shows that the program saved its model.
void ChangeDpiBehindTheProgramsBack(const QString& config) {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("<DPIX>400</DPIX>"));
    text.replace("<DPIX>400</DPIX>", "<DPIX>123</DPIX>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
}

QProcessEnvironment ProgramEnvironment(const QString& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLMERE_PROGRAM_DIR", dir + "/program");
    env.insert("XDG_RUNTIME_DIR", dir + "/runtime");
    env.insert("HOME", dir + "/home");
    env.insert("XDG_CONFIG_HOME", dir + "/home/.config");
    return env;
}

// The runtime folder as a session has it: the user's own (0700). Qt does not use one
// with wider permissions, and the program would then share its single-instance lock
// with whatever else runs on the machine.
void MakeRuntimeFolder(const QString& dir) {
    QDir(dir).mkpath("runtime");
    QFile::setPermissions(dir + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    MakeRuntimeFolder(tmp.path());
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
    ASSERT_NO_FATAL_FAILURE(ChangeDpiBehindTheProgramsBack(config));

    // A session manager waits a while before it kills; 15 s is far beyond what the
    // program needs (under a second on a quiet machine) yet bounded.
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(15000)) << "the program did not end on SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    pugi::xml_document doc;
    ASSERT_EQ(qm::LoadConfigDocument(config, doc), qm::ConfigLoadStatus::Ok);
    EXPECT_STREQ(doc.document_element().child("DPIX").text().get(), "400");
}

// A start-up message is open (here: the settings file was damaged and kept aside) when
// the session ends: SIGTERM closes it, and the program saves and ends as usual.
TEST(ProgramProcess, SigtermWithAStartupMessageOpenClosesItSavesAndEnds) {
    QTemporaryDir tmp;
    MakeRuntimeFolder(tmp.path());
    QDir(tmp.path()).mkpath("home");
    QDir(tmp.path()).mkpath("program");
    const QString config = tmp.path() + "/program/Config.xml";
    {
        QFile broken(config);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<Setting><Node name=\"Books\"");
    }
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(tmp.path()));
    program.start(QM_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The damaged file is moved aside and a new one written; then the message opens.
    ASSERT_TRUE(WaitFor([&] {
        return QFileInfo::exists(config) && !QDir(tmp.path() + "/program").entryList({"Config.xml.broken-*"}).isEmpty();
    }, 60000)) << program.readAllStandardError().toStdString();
    QThread::msleep(1500);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program waits at its message";

    ASSERT_NO_FATAL_FAILURE(ChangeDpiBehindTheProgramsBack(config));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000)) << "SIGTERM left the program at its message";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    pugi::xml_document doc;
    ASSERT_EQ(qm::LoadConfigDocument(config, doc), qm::ConfigLoadStatus::Ok);
    EXPECT_STREQ(doc.document_element().child("DPIX").text().get(), "400") << "saved at the end";
}
