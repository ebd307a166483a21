/*
 * Checks how the folders for reading data and for writing are chosen from the executable's folder,
 * an optional override and a user folder. Each case builds a small folder tree and compares both
 * results, which end in a slash.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/program_folder.h"

using qm::ResolveProgramFolder;

TEST(ProgramFolder, BuildTreeKeepsEverythingBesideTheExecutable) {
    QTemporaryDir tmp;
    // A resource folder beside the executable makes that folder serve for both reading and
    // writing.
    QDir(tmp.path()).mkpath("bin/resource");
    const auto folder = ResolveProgramFolder(tmp.path() + "/bin", {}, tmp.path() + "/user");
    EXPECT_EQ(folder.dataDir, tmp.path() + "/bin/");
    EXPECT_EQ(folder.writableDir, tmp.path() + "/bin/");
}

TEST(ProgramFolder, PrefixInstallReadsShareAndWritesUserData) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("bin");
    QDir(tmp.path()).mkpath("share/quillmere/resource");
    const auto folder = ResolveProgramFolder(tmp.path() + "/bin", {}, tmp.path() + "/user/Quillmere");
    EXPECT_EQ(folder.dataDir, tmp.path() + "/share/quillmere/");
    EXPECT_EQ(folder.writableDir, tmp.path() + "/user/Quillmere/");
    // The user folder was not there before, so resolving has to create it.
    EXPECT_TRUE(QDir(tmp.path() + "/user/Quillmere").exists());
}

TEST(ProgramFolder, OverrideIsWritableAndFallsBackToInstalledData) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("bin/resource");
    // The override holds no resource folder, so data still comes from bin.
    const auto folder = ResolveProgramFolder(tmp.path() + "/bin", tmp.path() + "/portable", tmp.path() + "/user");
    EXPECT_EQ(folder.writableDir, tmp.path() + "/portable/");
    EXPECT_EQ(folder.dataDir, tmp.path() + "/bin/");
}
