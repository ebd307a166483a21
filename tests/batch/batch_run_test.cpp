// The walk over the ticked pages: two pages at a time, progress in page order, cancel
// between pages, and a page that cannot be written reported at the end.
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "batch_book.h"
#include "core/base/atomic_file.h"
#include "jobs/batch/batch_run.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_request.h"

namespace qm {
namespace {

std::vector<BatchPage> Pages(int count) {
    std::vector<BatchPage> pages;
    for (int i = 0; i < count; ++i) pages.push_back({QStringLiteral("/book/Source/%1.jpg").arg(i), 1});
    return pages;
}

struct ProgressLog {
    std::mutex mutex;
    QStringList texts;
    void Attach(JobContext& job) {
        job.SetTextObserver([this](const QString& text) {
            std::lock_guard lock(mutex);
            texts << text;
        });
    }
};

TEST(BatchRun, ProgressCountsInPageOrderWhileTwoPagesRunAtOnce) {
    const std::vector<BatchPage> pages = Pages(12);
    JobContext job;
    ProgressLog log;
    log.Attach(job);
    std::atomic<int> running{0}, most{0};
    BatchSetup setup;
    setup.workers = 2;
    // Early pages take longest, so later pages finish first.
    const BatchRunReport report = RunBatchPages(pages, setup, job, [&](const BatchPage& page) {
        most = std::max(most.load(), ++running);
        const int index = page.path.section('/', -1).section('.', 0, 0).toInt();
        std::this_thread::sleep_for(std::chrono::milliseconds(index % 2 == 0 ? 30 : 2));
        --running;
        return BatchPageOutcome{index == 5 ? BatchPageResult::Unchanged : BatchPageResult::Changed, {}};
    });
    EXPECT_EQ(most.load(), 2);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.Count(BatchPageResult::Changed), 11);
    EXPECT_EQ(report.pages[5].result, BatchPageResult::Unchanged);  // skipped pages count too
    // Every reported number is larger than the one before and the last is 12/12.
    int previous = 0;
    for (const QString& text : log.texts) {
        const int done = text.section('/', 0, 0).toInt();
        EXPECT_GT(done, previous) << text.toStdString();
        EXPECT_EQ(text.section('/', 1), "12");
        previous = done;
    }
    EXPECT_EQ(log.texts.last(), "12/12");
}

TEST(BatchRun, CancelStopsBetweenPagesAndFinishesThePagesStarted) {
    for (const int workers : {1, 2}) {
        const std::vector<BatchPage> pages = Pages(20);
        JobContext job;
        BatchSetup setup;
        setup.workers = workers;
        std::atomic<int> started{0};
        const BatchRunReport report = RunBatchPages(pages, setup, job, [&](const BatchPage&) {
            if (++started == 4) job.RequestCancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return BatchPageOutcome{BatchPageResult::Changed, {}};
        });
        EXPECT_TRUE(report.cancelled) << workers;
        const int done = report.Count(BatchPageResult::Changed);
        EXPECT_EQ(done, started.load()) << workers;
        EXPECT_GE(done, 4) << workers;
        EXPECT_LE(done, 3 + workers) << workers;
        // The pages done are the first ones; the rest were never touched.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(report.pages[size_t(i)].result, i < done ? BatchPageResult::Changed : BatchPageResult::NotReached);
        EXPECT_EQ(job.Text(), QStringLiteral("%1/20").arg(done));
    }
}

// Refuses to rename anything over the files of one page, as a read-only or full
// folder would.
struct RefusePage : FileSystemOps {
    std::string page;
    int Rename(const char* from, const char* to) override {
        if (std::strstr(to, page.c_str())) {
            errno = EACCES;
            return -1;
        }
        return FileSystemOps::Rename(from, to);
    }
};

TEST(BatchRun, APageThatCannotBeWrittenIsReportedAndLeftAsItWas) {
    test::BatchBook book;
    std::vector<BatchPage> pages;
    for (const char* name : {"p01", "p02", "p03"}) pages.push_back(book.AddPage(name, {80, 60}));
    const QByteArray left = test::Bytes(book.Processed(pages[1], PageSide::Left));
    const QByteArray right = test::Bytes(book.Processed(pages[1], PageSide::Right));
    RefusePage refuse;
    refuse.page = "/Processed/p02_right";
    BatchSetup setup = book.Setup(JobModeBatchRotate);
    setup.rotateOperation = RotateRight90;
    JobContext job;
    BatchRunReport report;
    {
        ScopedFileSystemOps installed(refuse);
        report = RunBatchPages(pages, setup, job);
    }
    EXPECT_EQ(report.pages[0].result, BatchPageResult::Changed);
    EXPECT_EQ(report.pages[1].result, BatchPageResult::Failed);
    EXPECT_EQ(report.pages[2].result, BatchPageResult::Changed);
    // Both halves are written together: the left half is not turned without the right.
    EXPECT_EQ(test::Bytes(book.Processed(pages[1], PageSide::Left)), left);
    EXPECT_EQ(test::Bytes(book.Processed(pages[1], PageSide::Right)), right);
    const QStringList failures = report.Failures(pages);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(pages[1].path)) << failures[0].toStdString();
    EXPECT_EQ(job.Text(), "3/3");
    EXPECT_EQ(test::ReadPicture(book.Processed(pages[2], PageSide::Left)).size(), cv::Size(60, 80));
}

}  // namespace
}  // namespace qm
