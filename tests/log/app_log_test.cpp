/*
 * Exercises the application log through real files: a test typically makes a scratch folder,
 * enables an AppLog, gives it a path, writes lines and reads the file back. Enabling has to come
 * before setting the path, because a disabled log ignores the path it is given. Written lines are
 * matched against one stamp pattern, so the results do not depend on the process, the thread or
 * the time of the run. The later tests cover the byte limit, repair of invalid UTF-8, a file that
 * cannot be opened and several threads sharing one log.
 */
#include "core/log/app_log.h"

#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/program_folder.h"
#include "log_test_support.h"

namespace qm {
namespace {

using test::FileExists;
using test::ReadLines;
using test::ScratchDir;

// Matches a stamp such as [ProcessID:12][ThreadID:34][03-04 05:06:07_089]. Digits are checked for
// shape, not for value, so 99-99 would match as well.
const std::string kStamp = R"(\[ProcessID:\d+\]\[ThreadID:\d+\]\[\d\d-\d\d \d\d:\d\d:\d\d_\d{3}\])";

}  // namespace

TEST(AppLog, DisabledLogCreatesNoFileAndIgnoresItsPath) {
    ScratchDir dir;
    AppLog log;
    log.SetFile(QString::fromStdString(dir.File("quillmere.log")));
    log.Write("SaveImage_ByTimestamp begin nIndex:%d", 3);
    EXPECT_TRUE(log.File().isEmpty());
    EXPECT_FALSE(FileExists(dir.File("quillmere.log")));

    // Enabling later does not bring back the path given while disabled.
    log.SetEnabled(true);
    log.Write("after enabling");
    EXPECT_FALSE(FileExists(dir.File("quillmere.log")));
}

TEST(AppLog, LineCarriesTagStampAndFormattedText) {
    ScratchDir dir;
    const std::string path = dir.File("quillmere.log");
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QString::fromStdString(path));
    log.Write("AutoFlat CopyFile ret:%d  [0 is false]", 1);
    log.SetTag(QStringLiteral("Camera"));
    log.Write("ClrMode_gray domodual over");
    // The path is still set here, so the count of two lines below shows that switching the log off
    // is enough to stop writing.
    log.SetEnabled(false);
    log.Write("not written");

    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + R"(AutoFlat CopyFile ret:1  \[0 is false\])")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[Camera\])" + kStamp + "ClrMode_gray domodual over")))
        << lines[1];
    // The pattern accepts the digits of any process, so the id is compared with this process
    // separately.
    const std::string pid = "[ProcessID:" + std::to_string(getpid()) + "]";
    EXPECT_NE(lines[0].find(pid), std::string::npos);
}

TEST(AppLog, AppendsToAnExistingFileWithoutTruncating) {
    ScratchDir dir;
    const std::string path = dir.File("quillmere.log");
    {
        AppLog first;
        first.SetEnabled(true);
        first.SetFile(QString::fromStdString(path));
        first.Write("first run");
    }
    // The first log is gone by now and the file holds its line. Opening with truncation would
    // leave one line and fail the count below.
    AppLog second;
    second.SetEnabled(true);
    second.SetFile(QString::fromStdString(path));
    second.Write("second run");
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("first run"), std::string::npos);
    EXPECT_NE(lines[1].find("second run"), std::string::npos);
}

TEST(AppLog, RelativePathLivesInTheProgramFolder) {
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QStringLiteral("quillmere.log"));
    // The relative name is resolved by the time SetFile returns: File() is read with no write in
    // between.
    EXPECT_EQ(log.File(), WritablePath(QStringLiteral("quillmere.log")));
    EXPECT_TRUE(QDir::isAbsolutePath(log.File()));
}

// A line (stamp, text and line feed) must leave room for a terminator in 260 bytes;
// longer lines are dropped whole, never cut.
TEST(AppLog, LinesOverTheByteLimitAreDroppedWhole) {
    ScratchDir dir;
    const std::string path = dir.File("quillmere.log");
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QString::fromStdString(path));
    // A one-character line measures the stamp at run time, since process and thread ids vary in
    // length.
    log.Write("x");
    const auto probe = ReadLines(path);
    ASSERT_EQ(probe.size(), 1u);
    // Taking 1 off removes the "x", adding 1 puts back the line feed that ReadLines strips. A
    // 60-byte stamp gives an overhead of 61 and, with a limit of 260, fits = 260 - 1 - 61 = 198.
    const size_t overhead = probe[0].size() - 1 + 1;  // stamp + line feed; same pid and thread below
    const size_t fits = AppLog::MaxLineBytes - 1 - overhead;

    // These 100 characters take 300 bytes. Counted as characters they would fit, so this case
    // tells a byte limit from a character limit.
    const std::string chinese100 = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "书";  // 3 bytes each in UTF-8
        return s;
    }();
    struct Case {
        const char* name;
        std::string text;
        bool written;
    } cases[] = {
        {"exactly at the limit", std::string(fits, 'a'), true},
        {"one byte over", std::string(fits + 1, 'b'), false},
        {"300 characters", std::string(300, 'c'), false},
        {"100 characters of 3 bytes", chinese100, false},
    };
    for (const auto& c : cases) {
        // Lines of earlier cases stay in the file, so growth is checked, not the total.
        const size_t before = ReadLines(path).size();
        log.Write("%s", c.text.c_str());
        const auto lines = ReadLines(path);
        ASSERT_EQ(lines.size(), before + (c.written ? 1 : 0)) << c.name;
        if (c.written) {
            EXPECT_EQ(lines.back().size() + 1, AppLog::MaxLineBytes - 1) << c.name;
            EXPECT_EQ(lines.back().substr(lines.back().size() - c.text.size()), c.text) << c.name;
        }
    }
}

TEST(AppLog, TextIsStoredAsValidUtf8) {
    ScratchDir dir;
    const std::string path = dir.File("quillmere.log");
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QString::fromStdString(path));
    log.SetTag(QStringLiteral("书籍"));
    // The two bytes ff and fe cannot occur in UTF-8. Each becomes its own replacement character
    // (EF BF BD), so two of them are expected below.
    log.Write("book %s bad %s end", "列表", "\xff\xfe");
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind("[书籍]", 0), 0u);
    EXPECT_NE(lines[0].find("book 列表 bad \xEF\xBF\xBD\xEF\xBF\xBD end"), std::string::npos) << lines[0];
}

TEST(AppLog, UnopenableFileIsSilent) {
    ScratchDir dir;
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QString::fromStdString(dir.File("missing-folder/quillmere.log")));
    log.Write("lost quietly");
    EXPECT_FALSE(FileExists(dir.File("missing-folder")));
}

TEST(AppLog, ThreadsOfOneProcessWriteWholeLines) {
    ScratchDir dir;
    const std::string path = dir.File("quillmere.log");
    AppLog log;
    log.SetEnabled(true);
    log.SetFile(QString::fromStdString(path));
    constexpr int kThreads = 4, kLines = 1000;
    // The text is 19 + 150 = 169 bytes, which leaves room for the stamp below the byte limit. Much
    // longer padding would have the lines dropped and the count fail.
    const std::string padding(150, 'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) log.Write("thread %d line %04d %s", t, i, padding.c_str());
        });
    for (auto& t : threads) t.join();

    const std::regex shape(kStamp + "thread ([0-9]) line ([0-9]{4}) " + padding);
    // Next line number expected from each thread. Threads may interleave freely, so order is
    // checked per thread; with the total count this also rules out lost and doubled lines.
    std::vector<int> next(kThreads, 0);
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines keep their order
    }
}

}  // namespace qm
