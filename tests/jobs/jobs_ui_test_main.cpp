#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

// The window tests run in a program folder of their own whose resource folder is the
// one the build made (skin pictures, languages).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programDir;
    QFile::link(QStringLiteral(QM_BUILT_RESOURCE_DIR), programDir.path() + "/resource");
    qputenv("QUILLMERE_PROGRAM_DIR", programDir.path().toUtf8());
    qputenv("HOME", programDir.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
