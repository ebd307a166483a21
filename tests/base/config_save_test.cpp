// Config.xml is saved through the atomic write: a full disk at any point keeps the
// previous file byte for byte and the caller learns why.
#include "core/settings/config_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstring>

#include "failing_file_ops.h"

namespace qm {
namespace {

using testing::FailingFileOps;
using testing::FileStep;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ConfigSave, AFailedSaveKeepsThePreviousFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.xml");
    pugi::xml_document small;
    small.append_child("Config").append_child("OutputDir").text().set("/books");
    QString error;
    ASSERT_TRUE(SaveConfigDocument(path, small, &error)) << error.toStdString();
    const QByteArray before = ReadAll(path);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_LT(before.size(), 16 * 1024);  // the small file a full disk used to empty

    pugi::xml_document changed;
    auto node = changed.append_child("Config");
    node.append_child("OutputDir").text().set("/library");
    node.append_child("Node").append_attribute("Name").set_value("Atlas");
    for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Close, FileStep::Rename}) {
        SCOPED_TRACE(testing::FileStepName(step));
        FailingFileOps ops(step, step == FileStep::Write ? 2 : 1);
        ScopedFileSystemOps installed(ops);
        error.clear();
        EXPECT_FALSE(SaveConfigDocument(path, changed, &error));
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(ReadAll(path), before);
    }
    // A Config.xml that is a link has its target saved, and stays a link.
    const QString target = dir.filePath("real.xml");
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_EQ(::symlink("real.xml", QFile::encodeName(path).constData()), 0);
    ASSERT_TRUE(SaveConfigDocument(path, changed, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(ReadAll(target).contains("Atlas"));
}

}  // namespace
}  // namespace qm
