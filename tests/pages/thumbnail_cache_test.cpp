// The thumbnail cache answers at once, decodes on its worker, stays within its size and
// treats missing or broken files as pictures that draw nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "pipeline/pages/image_decode.h"
#include "pipeline/pages/page_image_loader.h"
#include "pipeline/pages/thumbnail_cache.h"

namespace qm {
namespace {

// The suffix in the name picks the file format. Writing to a name already in use replaces the
// picture, which the Invalidate test relies on.
QString WriteImage(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Polls Get until the cache has an answer that is no longer Pending.
ThumbnailCache::Lookup WaitFor(ThumbnailCache& cache, const QString& path, QSize box) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const auto lookup = cache.Get(path, box);
        // After five seconds the Pending answer itself is returned, so a stuck decode fails the
        // caller's check instead of hanging the run.
        if (lookup.state != ThumbnailCache::State::Pending || timer.elapsed() > 5000) return lookup;
        QThread::msleep(2);
    }
}

// The smaller of the two side ratios sets the size, and it is never above 1. For 100 x 200 in a
// 120 x 150 box the ratios are 1.2 and 0.75, so the result is 75 x 150; the 60 x 40 picture is not
// enlarged.
TEST(ThumbnailCache, FitsLargePicturesIntoTheBoxAndKeepsSmallOnesAsTheyAre) {
    QTemporaryDir dir;
    struct Case {
        QString name;
        QSize size, box, expected;
    };
    const Case cases[] = {
        {"wide.jpg", {200, 100}, {120, 120}, {120, 60}},
        {"tall.png", {100, 200}, {120, 150}, {75, 150}},
        {"small.jpg", {60, 40}, {120, 150}, {60, 40}},
        {"big.jpg", {1600, 1200}, {100, 100}, {100, 75}},
    };
    ThumbnailCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = WriteImage(dir, c.name, c.size, Qt::darkCyan);
        // The first request for a picture returns at once with Pending, even for a small file. The
        // caller has to ask again later to get the image.
        EXPECT_EQ(cache.Get(path, c.box).state, ThumbnailCache::State::Pending);
        const auto lookup = WaitFor(cache, path, c.box);
        ASSERT_EQ(lookup.state, ThumbnailCache::State::Ready);
        EXPECT_EQ(lookup.image.size(), c.expected);
    }
}

TEST(ThumbnailCache, MissingAndBrokenFilesAreMissingAndNotDecodedOverAndOver) {
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff\xe0 this is no picture");
    file.close();
    ThumbnailCache::Limits limits;
    // A minute is far longer than this test takes, so no retry can fall between the repeated
    // lookups and raise the decode count.
    limits.missingRetryMs = 60000;
    ThumbnailCache cache(limits);
    for (const QString& path : {dir.filePath("nothing.jpg"), broken}) {
        EXPECT_EQ(WaitFor(cache, path, {100, 100}).state, ThumbnailCache::State::Missing);
        // The count is read once the answer is settled. Ten more lookups must be served from the
        // remembered failure without another decode.
        const int decodes = cache.Decodes();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(cache.Get(path, {100, 100}).state, ThumbnailCache::State::Missing);
        EXPECT_EQ(cache.Decodes(), decodes);
    }
    // An empty path gets its answer on the very first call, with no Pending state before it.
    EXPECT_EQ(cache.Get({}, {100, 100}).state, ThumbnailCache::State::Missing);
}

TEST(ThumbnailCache, AFileWrittenLaterAppearsAfterTheRetryTime) {
    QTemporaryDir dir;
    ThumbnailCache::Limits limits;
    limits.missingRetryMs = 50;
    ThumbnailCache cache(limits);
    const QString path = dir.filePath("later.png");
    EXPECT_EQ(WaitFor(cache, path, {50, 50}).state, ThumbnailCache::State::Missing);
    WriteImage(dir, "later.png", {40, 30}, Qt::red);
    // Longer than the 50 ms retry time, so the next lookup finds the remembered failure expired.
    QThread::msleep(80);
    // The file is looked at again in the background; meanwhile the row stays empty
    // rather than flashing a frame.
    EXPECT_EQ(cache.Get(path, {50, 50}).state, ThumbnailCache::State::Missing);
    QElapsedTimer timer;
    timer.start();
    while (cache.Get(path, {50, 50}).state != ThumbnailCache::State::Ready && timer.elapsed() < 5000) QThread::msleep(2);
    EXPECT_EQ(cache.Get(path, {50, 50}).image.size(), QSize(40, 30));
}

// Ten pictures of 100 x 100 at four bytes a pixel make 400,000 bytes. Thirty are loaded, so older
// ones have to be dropped, and the limit is checked after each picture and not just at the end.
TEST(ThumbnailCache, StaysWithinItsByteLimit) {
    QTemporaryDir dir;
    ThumbnailCache::Limits limits;
    limits.maxBytes = 10 * 100 * 100 * 4;  // ten pictures of 100 x 100
    ThumbnailCache cache(limits);
    for (int i = 0; i < 30; ++i) {
        const QString path = WriteImage(dir, QString("p%1.png").arg(i), {100, 100}, QColor(i * 8, 0, 0));
        ASSERT_EQ(WaitFor(cache, path, {100, 100}).state, ThumbnailCache::State::Ready);
        EXPECT_LE(cache.CachedBytes(), limits.maxBytes);
    }
    EXPECT_LE(cache.CachedCount(), 10);
}

// The number waiting may be below eight, since the worker takes requests away while the loop still
// adds them; therefore the check is an upper bound.
TEST(ThumbnailCache, KeepsOnlyTheNewestRequestsWhenFlooded) {
    ThumbnailCache::Limits limits;
    limits.maxPending = 8;
    ThumbnailCache cache(limits);
    for (int i = 0; i < 500; ++i) cache.Get(QString("/nonexistent/%1.jpg").arg(i), {10, 10});
    EXPECT_LE(cache.PendingCount(), 8);
}

// The cache does not notice by itself that a file has changed: it goes on giving the old 80 x 40
// picture until Invalidate is called. Code that rewrites a picture under the same name must make
// that call. The swapped sides tell the two pictures apart.
TEST(ThumbnailCache, InvalidateMakesTheNextLookupDecodeTheNewFile) {
    QTemporaryDir dir;
    ThumbnailCache cache;
    const QString path = WriteImage(dir, "page.png", {80, 40}, Qt::blue);
    ASSERT_EQ(WaitFor(cache, path, {100, 100}).image.size(), QSize(80, 40));
    WriteImage(dir, "page.png", {40, 80}, Qt::blue);
    EXPECT_EQ(cache.Get(path, {100, 100}).image.size(), QSize(80, 40));
    cache.Invalidate(path);
    EXPECT_EQ(WaitFor(cache, path, {100, 100}).image.size(), QSize(40, 80));
}

// The second argument is the least long side wanted, and 0 asks for the full picture. Of 2400
// pixels, 2/8 gives 600, which is below 700, so 3/8 is used and gives 900 x 600.
TEST(ImageDecode, ScreenSizedJpegIsDctScaledButKnowsItsFullSize) {
    QTemporaryDir dir;
    const QString path = WriteImage(dir, "page.jpg", {2400, 1600}, Qt::white);
    const DecodedImage small = DecodeImageFile(path, 700);
    EXPECT_EQ(small.fullSize, QSize(2400, 1600));
    EXPECT_EQ(small.image.size(), QSize(900, 600));  // 3/8 is the smallest scale of n/8 above 700
    const DecodedImage full = DecodeImageFile(path, 0);
    EXPECT_EQ(full.image.size(), QSize(2400, 1600));
    EXPECT_TRUE(DecodeImageFile(dir.filePath("none.jpg"), 0).missing);
}

TEST(PageImageLoader, ANewRequestReplacesTheWaitingOneOfItsSlot) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    std::vector<QString> pages;
    for (int i = 0; i < 6; ++i) pages.push_back(WriteImage(dir, QString("p%1.jpg").arg(i), {1600, 1200}, Qt::gray));
    PageImageLoader loader(2, 1);
    std::vector<std::pair<int, QString>> results;
    // The newest ticket of each slot, by which the receiver tells a current picture from an
    // outdated one.
    std::uint64_t lastTicket[2] = {0, 0};
    QObject::connect(&loader, &PageImageLoader::decoded, &app,
                     [&](int slot, quint64 ticket, const QString& path, const QImage& image, QSize full, int) {
                         EXPECT_FALSE(image.isNull());
                         EXPECT_EQ(full, QSize(1600, 1200));
                         // A decode that was already running when a newer request came may still
                         // report its picture. Comparing tickets drops it, so a late result cannot
                         // replace the page asked for last.
                         if (ticket == lastTicket[slot]) results.emplace_back(slot, path);
                     });
    // Twelve requests go out in a row, six for each slot, without waiting. Whatever happens to the
    // earlier ones, both slots must end with the last page.
    for (const QString& page : pages) {
        lastTicket[0] = loader.Request(0, page, 400);
        lastTicket[1] = loader.Request(1, page, 400);
    }
    QElapsedTimer timer;
    timer.start();
    while (results.size() < 2 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [slot, path] : results) EXPECT_EQ(path, pages.back()) << slot;
}

}  // namespace
}  // namespace qm
