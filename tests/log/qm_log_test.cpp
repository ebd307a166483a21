/*
 * Checks the library log functions against real files, then runs both logs with two processes
 * writing into one file. The library log's path is shared by the whole process, so tests that
 * redirect it put the default back through LibraryLogFile, while forked children change just their
 * own copy. The two-process test sends both logs through the same loop by way of a table of write
 * functions, and the parent reads the file after the children have ended.
 */
#include "imaging/log/qm_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>

#include "core/base/program_folder.h"
#include "core/log/app_log.h"
#include "log_test_support.h"

namespace {

using qm::test::ReadLines;
using qm::test::RunInProcesses;
using qm::test::ScratchDir;

// The process id is a capture group here, so it becomes m[1] and the groups that follow the stamp
// start at m[2].
const std::string kStamp = R"(\[ProcessID:(\d+)\]\[ThreadID:\d+\]\[\d\d-\d\d \d\d:\d\d:\d\d_\d{3}\])";

// Restores the default library log file after a test.
struct LibraryLogFile {
    explicit LibraryLogFile(const std::string& path) { qmSetLogFile(path.c_str()); }
    ~LibraryLogFile() { qmSetLogFile(nullptr); }
};

TEST(LibraryLog, LinesCarryLevelStampAndOperationName) {
    ScratchDir dir;
    const std::string path = dir.File("qm.log");
    // Declared after the folder and therefore destroyed before it: the log is pointed elsewhere
    // before its folder is removed.
    LibraryLogFile file(path);
    qmWriteInfo(2, "(%s) ---SaveImage_ByTimestamp start----", "CDlg_FileList::SaveImage_ByTimestamp");
    // This format brings its own line feed. The count of three lines below shows that no blank
    // line results from it.
    qmWriteInfo(4, "(%s) Vistrel_AutoFlat took %d ms\n", "CDlg_ImgPreview::ThreadProc_Flat", 412);
    const std::string longText(2000, 'z');  // the library log keeps long lines whole
    qmWriteInfo(2, "(%s) %s", "Bench::Long", longText.c_str());

    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[L2\])" + kStamp +
                             R"(\(CDlg_FileList::SaveImage_ByTimestamp\) ---SaveImage_ByTimestamp start----)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(R"(\[L4\])" + kStamp + R"(\(CDlg_ImgPreview::ThreadProc_Flat\) Vistrel_AutoFlat took 412 ms)")))
        << lines[1];
    EXPECT_EQ(lines[2].substr(lines[2].size() - longText.size()), longText);
}

TEST(LibraryLog, DefaultFileIsInTheProgramFolder) {
    qmSetLogFile(nullptr);
    const std::string path = qmGetLogFile();
    EXPECT_EQ(path, qm::WritablePath(QStringLiteral("qm.log")).toStdString());
}

TEST(LibraryLog, NullFormatWritesNothing) {
    ScratchDir dir;
    const std::string path = dir.File("qm.log");
    LibraryLogFile file(path);
    qmWriteInfo(2, nullptr);
    // Not even an empty file may appear, although a valid path is set.
    EXPECT_FALSE(qm::test::FileExists(path));
}

// Two processes writing 10,000 lines each into one file at the same time: every line
// arrives whole, none is lost, and each process's lines keep their order.
struct ConcurrentCase {
    const char* name;
    // Regex text, not plain text, which is why the brackets in the table are escaped.
    std::string linePrefix;  // before the stamp
    std::function<void(const std::string& path, int writer, int line, const char* padding)> write;
};

TEST(LogFiles, TwoProcessesProduceWholeUnmixedLines) {
    const ConcurrentCase cases[] = {
        {"application log", "",
         [](const std::string& path, int writer, int line, const char* padding) {
             // One log per process, kept for its 10,000 calls. The calls happen after the fork, so
             // each child sets up its own log on its first line.
             static qm::AppLog log;
             if (!log.IsEnabled()) {
                 log.SetEnabled(true);
                 log.SetFile(QString::fromStdString(path));
             }
             log.Write("writer %d line %05d %s", writer, line, padding);
         }},
        {"library log", R"(\[L2\])",
         [](const std::string& path, int writer, int line, const char* padding) {
             // Runs inside the child on its first line, so the parent keeps its own library log
             // path.
             if (line == 0) qmSetLogFile(path.c_str());
             qmWriteInfo(2, "writer %d line %05d %s", writer, line, padding);
         }},
    };
    constexpr int kProcesses = 2, kLines = 10000;
    const std::string padding(120, 'q');
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("shared.log");
        ASSERT_TRUE(RunInProcesses(kProcesses, [&](int writer) {
            for (int i = 0; i < kLines; ++i) c.write(path, writer, i, padding.c_str());
        })) << c.name;

        const std::regex shape(c.linePrefix + kStamp + "writer ([0-9]) line ([0-9]{5}) " + padding);
        // A missing writer starts at 0 when first looked up, which is also the first line number
        // it writes.
        std::map<int, int> next;            // writer -> next expected line
        std::map<int, std::string> pidOf;   // writer -> its process id
        const auto lines = ReadLines(path);
        ASSERT_EQ(lines.size(), size_t(kProcesses * kLines)) << c.name;
        for (const auto& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, shape)) << c.name << ": " << line;
            const int writer = std::stoi(m[2]);
            ASSERT_EQ(std::stoi(m[3]), next[writer]++) << c.name;
            // The first line seen from a writer fixes its process id, and its later lines must
            // carry the same one.
            if (pidOf[writer].empty()) pidOf[writer] = m[1];
            ASSERT_EQ(pidOf[writer], m[1].str()) << c.name;
        }
        EXPECT_EQ(next.size(), size_t(kProcesses)) << c.name;
        // Different ids show that the writers really were two processes and not one writing twice.
        EXPECT_NE(pidOf[0], pidOf[1]) << c.name;
    }
}

}  // namespace
