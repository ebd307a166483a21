/*
 * Runs the GoogleTest suite under a QApplication; the environment is set first, because Qt picks
 * its platform plugin when the application is constructed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programDir;
    qputenv("QUILLMERE_PROGRAM_DIR", programDir.path().toUtf8());
    qputenv("HOME", programDir.path().toUtf8());  // the default library goes below it
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
