#include "core/base/atomic_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failing_file_ops.h"

namespace qm {
namespace {

using testing::FailingFileOps;
using testing::FileStep;
using testing::FileStepName;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WritePlain(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Every name in the folder, hidden ones included (a leftover temporary file is hidden).
QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

const std::string kOld = "<?xml version=\"1.0\"?>\r\n<Config><OutputDir>/books</OutputDir></Config>\r\n";
const std::string kNew = "<?xml version=\"1.0\"?>\r\n<Config><OutputDir>/library/books</OutputDir><Node/></Config>\r\n";

class AtomicFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    const std::string path = Path("Config.xml");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, Bytes(kOld), &error)) << error;
    EXPECT_EQ(ReadFile(path), kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes(kNew), &error)) << error;
    EXPECT_EQ(ReadFile(path), kNew);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir_), QStringList{"Config.xml"});
}

// The disk can fill up (or the device fail) at any call of the write; each one must leave
// the previous file as it was, leave no temporary file, and say why.
TEST_F(AtomicFileTest, AFailureAtAnyPointKeepsThePreviousFileByteForByteAndSaysWhy) {
    const std::string path = Path("Config.xml");
    int writeCalls = 0;
    {
        FailingFileOps counting(FileStep::Open, 0);
        ScopedFileSystemOps installed(counting);
        ASSERT_TRUE(WriteFileAtomically(path, Bytes(kNew)));
        writeCalls = counting.writes;
    }
    ASSERT_GT(writeCalls, 10);  // the short writes give many points of failure

    struct Point {
        FileStep step;
        int call;
    };
    std::vector<Point> points = {{FileStep::Open, 1}, {FileStep::Sync, 1}, {FileStep::Close, 1}, {FileStep::Rename, 1}};
    for (int call = 1; call <= writeCalls; ++call) points.push_back({FileStep::Write, call});
    for (const Point& point : points) {
        SCOPED_TRACE(std::string(FileStepName(point.step)) + " #" + std::to_string(point.call));
        WritePlain(path, kOld);
        FailingFileOps ops(point.step, point.call);
        ScopedFileSystemOps installed(ops);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(path, Bytes(kNew), &error));
        EXPECT_TRUE(ops.failed);
        EXPECT_EQ(ReadFile(path), kOld);
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(Entries(dir_), QStringList{"Config.xml"});
    }
}

TEST_F(AtomicFileTest, ASymbolicLinkHasItsTargetReplacedAndStaysALink) {
    ASSERT_TRUE(QDir(QString::fromStdString(Path(""))).mkpath("real"));
    const std::string target = Path("real/Config.xml");
    WritePlain(target, kOld);
    struct Case {
        const char* link;
        std::string pointsTo;
    };
    for (const Case& c : {Case{"absolute.xml", target}, Case{"relative.xml", "real/Config.xml"},
                          Case{"chained.xml", "relative.xml"}}) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(::symlink(c.pointsTo.c_str(), Path(c.link).c_str()), 0);
        EXPECT_EQ(ResolveLinkTarget(Path(c.link)), target);
        WritePlain(target, kOld);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(Path(c.link), Bytes(kNew), &error)) << error;
        EXPECT_EQ(ReadFile(target), kNew);
        struct stat info {};
        ASSERT_EQ(::lstat(Path(c.link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    // A link whose target does not exist yet creates the target.
    ASSERT_EQ(::symlink("real/Later.xml", Path("dangling.xml").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(Path("dangling.xml"), Bytes(kNew)));
    EXPECT_EQ(ReadFile(Path("real/Later.xml")), kNew);
}

TEST_F(AtomicFileTest, ALongestPossibleNameIsWritten) {
    const std::string path = Path(std::string(255, 'p').c_str());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, Bytes(kOld), &error)) << error;
    ASSERT_TRUE(WriteFilesAtomically({{path, Bytes(kNew)}}, &error)) << error;
    EXPECT_EQ(ReadFile(path), kNew);
}

TEST_F(AtomicFileTest, AMissingFolderIsReportedAndCreatesNothing) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(Path("missing/Config.xml"), Bytes(kNew), &error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_TRUE(Entries(dir_).isEmpty());
}

// ---- several files all or nothing -------------------------------------------------

struct GroupPoint {
    FileStep step;
    int call;
    bool noLinks;
};

std::string Describe(const GroupPoint& p) {
    return std::string(FileStepName(p.step)) + " #" + std::to_string(p.call) + (p.noLinks ? " without links" : "");
}

// Two pages, the left one already there and the right one new (as when a single page is
// split for the first time), or both already there (as when a page is flattened again).
TEST_F(AtomicFileTest, AFailedGroupWriteLeavesEveryTargetAsItWas) {
    const std::string left = Path("0001L.jpg"), right = Path("0001R.jpg");
    const std::vector<PendingFile> pages = {{left, Bytes("new left page")}, {right, Bytes("new right page")}};
    std::vector<GroupPoint> points;
    for (bool noLinks : {false, true}) {
        for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Close})
            for (int call : {1, 2}) points.push_back({step, call, noLinks});
        // Without links the old files are renamed aside first: two more renames.
        for (int call = 1; call <= (noLinks ? 4 : 2); ++call) points.push_back({FileStep::Rename, call, noLinks});
    }
    points.push_back({FileStep::Link, 1, false});
    points.push_back({FileStep::Link, 2, false});

    for (bool rightExisted : {true, false}) {
        for (const GroupPoint& point : points) {
            if (!rightExisted && point.step == FileStep::Link && point.call == 2) continue;  // one link only
            if (!rightExisted && point.noLinks && point.step == FileStep::Rename && point.call == 4) continue;
            SCOPED_TRACE(Describe(point) + (rightExisted ? ", both pages there" : ", right page new"));
            WritePlain(left, "old left page");
            if (rightExisted)
                WritePlain(right, "old right page");
            else
                ::unlink(right.c_str());
            FailingFileOps ops(point.step, point.call);
            ops.noLinks = point.noLinks;
            ScopedFileSystemOps installed(ops);
            std::string error;
            const bool written = WriteFilesAtomically(pages, &error);
            EXPECT_TRUE(ops.failed);
            if (point.step == FileStep::Link) {
                // A link that cannot be made is no failure: the old file is moved aside instead.
                EXPECT_TRUE(written) << error;
                EXPECT_EQ(ReadFile(left), "new left page");
                EXPECT_EQ(ReadFile(right), "new right page");
                EXPECT_EQ(Entries(dir_), (QStringList{"0001L.jpg", "0001R.jpg"}));
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(ReadFile(left), "old left page");
            if (rightExisted)
                EXPECT_EQ(ReadFile(right), "old right page");
            else
                EXPECT_FALSE(Exists(right));
            const QStringList expected = rightExisted ? QStringList{"0001L.jpg", "0001R.jpg"} : QStringList{"0001L.jpg"};
            EXPECT_EQ(Entries(dir_), expected);
        }
    }
}

TEST_F(AtomicFileTest, AGroupWriteReplacesEveryFileWithOrWithoutLinks) {
    for (bool noLinks : {false, true}) {
        SCOPED_TRACE(noLinks ? "without links" : "with links");
        WritePlain(Path("a.png"), "old a");
        ::unlink(Path("b.png").c_str());
        FailingFileOps ops(FileStep::Open, 0);
        ops.noLinks = noLinks;
        ScopedFileSystemOps installed(ops);
        std::string error;
        ASSERT_TRUE(WriteFilesAtomically({{Path("a.png"), Bytes("new a")}, {Path("b.png"), Bytes("new b")}}, &error))
            << error;
        EXPECT_EQ(ReadFile(Path("a.png")), "new a");
        EXPECT_EQ(ReadFile(Path("b.png")), "new b");
        EXPECT_EQ(Entries(dir_), (QStringList{"a.png", "b.png"}));
    }
}

TEST_F(AtomicFileTest, AGroupNamingOneFileTwiceIsRefused) {
    WritePlain(Path("L.jpg"), "old");
    ASSERT_EQ(::symlink("L.jpg", Path("link.jpg").c_str()), 0);
    std::string error;
    EXPECT_FALSE(WriteFilesAtomically({{Path("L.jpg"), Bytes("a")}, {Path("link.jpg"), Bytes("b")}}, &error));
    EXPECT_NE(error.find("same file"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(Path("L.jpg")), "old");
}

// A folder standing where a page file belongs (a name clash in a copied book) stays where
// it is with everything in it, for one file or a group.
TEST_F(AtomicFileTest, AFolderWhereTheFileBelongsIsRefusedAndKept) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("R.jpg"));
    WritePlain(Path("R.jpg/inside.txt"), "kept");
    WritePlain(Path("L.jpg"), "old");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(Path("R.jpg"), Bytes("new"), &error));
    EXPECT_FALSE(WriteFilesAtomically({{Path("L.jpg"), Bytes("new")}, {Path("R.jpg"), Bytes("new")}}, &error));
    EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    EXPECT_EQ(ReadFile(Path("R.jpg/inside.txt")), "kept");
    EXPECT_EQ(ReadFile(Path("L.jpg")), "old");
    EXPECT_EQ(Entries(dir_), (QStringList{"L.jpg", "R.jpg"}));
}

// ---- a real full disk -------------------------------------------------------------

// Runs in a child process with its own mount namespace, so the small file system is
// seen by nobody else and goes away with the child. Exit codes: 0 passed, 77 no tmpfs
// can be mounted here, others name the check that failed.
int FullDiskScenario(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace of our own may still allow the mount.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return 77;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;

    const std::string path = folder + "/Config.xml";
    const std::string small(2000, 'a');
    if (!WriteFileAtomically(path, Bytes(small))) return 10;
    // Fill every block that is left.
    const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    if (filler < 0) return 11;
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, "f", 1) > 0) {
    }
    ::close(filler);

    std::string error;
    if (WriteFileAtomically(path, Bytes(std::string(3000, 'b')), &error)) return 12;
    if (error.find(std::strerror(ENOSPC)) == std::string::npos) return 13;
    if (ReadFile(path) != small) return 14;
    if (WriteFileAtomically(path, Bytes("c"), &error)) return 15;  // even a tiny file needs a block
    if (ReadFile(path) != small) return 16;
    // With room again the save goes through.
    ::unlink((folder + "/filler").c_str());
    if (!WriteFileAtomically(path, Bytes(std::string(3000, 'b')), &error)) return 17;
    if (ReadFile(path) != std::string(3000, 'b')) return 18;
    return 0;
}

TEST_F(AtomicFileTest, OnAFullTmpfsTheSmallFileStaysWholeAndTheFailureIsReported) {
    const std::string folder = Path("");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(FullDiskScenario(folder));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status) << " of the full-disk scenario";
}

}  // namespace
}  // namespace qm
