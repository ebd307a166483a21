// The page editor on a rendered page of 4608 x 3456 (JPEG quality 95, 300 dpi), against
// a plain decode (and encode) of the same file measured in the same run. CPU time of the
// process, OpenCV on one thread, the median of several rounds.
//
// figure: full_decode_ms          reading and decoding the page file
// figure: tone_preview_ms         one tone-slider update of the screen-size preview
// figure: rotate_preview_ms       one rotate-step update of the preview
// figure: preview_update_ratio    the slower preview update / full_decode_ms (target <= 0.5)
// figure: decode_encode_ms        reading, decoding, encoding and writing the page
// figure: edit_save_ms            crop + rotate + tone applied to the full page and saved
//                                 (decode, edits, encode, atomic write, thumbnail)
// figure: save_ratio              edit_save_ms / decode_encode_ms (target <= 2.5)
// figure: ai_fill_ms_per_mpix     AI fill time per megapixel of the filled region
// figure: ai_fill_seam_delta      mean grey difference between the filled region and the
//                                 paper around it, on a blot removed from the page (<= 4)

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "imaging/codec/image_codec.h"
#include "imaging/edit/region_fill.h"
#include "imaging/scene/gui_support.h"
#include "imaging/scene/page_content.h"
#include "pipeline/edit/page_edit_save.h"
#include "pipeline/edit/page_edit_session.h"
#include "core/base/memory_policy.h"

namespace {

constexpr int kRounds = 5;

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double MedianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = CpuMs();
        work();
        times.push_back(CpuMs() - start);
    }
    return Median(std::move(times));
}

bool Fail(const char* what) {
    std::fprintf(stderr, "bench-editor: %s\n", what);
    return false;
}

// A landscape page of Latin text, 576 x 432 mm at 8 px/mm.
cv::Mat RenderedPage() {
    qm::scene::PageSpec spec;
    spec.kind = qm::scene::PageKind::LatinText;
    spec.seed = 17;
    spec.sizeMm = {576.0, 432.0};
    spec.pxPerMm = 8.0;
    return qm::scene::renderPage(spec).image;
}

// An irregular dark blot.
void DrawBlot(cv::Mat& page, cv::Point centre, int radius) {
    std::vector<cv::Point> outline;
    for (int i = 0; i < 36; ++i) {
        const double angle = i * CV_PI / 18.0;
        const double r = radius * (0.8 + 0.2 * std::sin(3 * angle));
        outline.emplace_back(centre.x + int(r * std::cos(angle)), centre.y + int(r * std::sin(angle)));
    }
    cv::fillPoly(page, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(40, 30, 25), cv::LINE_AA);
}

double SeamDelta(const cv::Mat& page, const cv::Rect& region, int band) {
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::Mat inside = cv::Mat::zeros(grey.size(), CV_8U), ring = inside.clone();
    inside(region).setTo(255);
    const cv::Rect outer(region.x - band, region.y - band, region.width + 2 * band, region.height + 2 * band);
    ring(outer & cv::Rect(0, 0, grey.cols, grey.rows)).setTo(255);
    ring.setTo(0, inside);
    return std::abs(cv::mean(grey, inside)[0] - cv::mean(grey, ring)[0]);
}

bool Run() {
    if (!qm::scene::ensureGuiApplication()) return Fail("no QGuiApplication for the page text");
    cv::setNumThreads(1);
    QTemporaryDir dir;
    if (!dir.isValid()) return Fail("no temporary folder");
    const cv::Mat page = RenderedPage();
    if (page.size() != cv::Size(4608, 3456)) return Fail("the rendered page has another size");
    const std::string file = dir.filePath("page.jpg").toStdString();
    qm::codec::CodecError error;
    if (!qm::codec::WriteImageFile(file, page, 300, 300, 95, error)) return Fail("cannot write the page");

    // Reference: one full decode of the page file.
    const double decodeMs = MedianMs(kRounds, [&] { qm::codec::ReadImageFile(file, error); });
    Figure("full_decode_ms", decodeMs, "ms");

    // Preview updates on the screen-size working copy.
    qm::PageEditSession session;
    if (!session.Open(QString::fromStdString(file))) return Fail("cannot open the page for editing");
    int step = 0;
    const double toneMs = MedianMs(kRounds * 2, [&] {
        ++step;
        session.SetLive(qm::edit::ToneEdit{step % 3 + 1, 1, step % 2 + 1});
        session.Preview();
    });
    const double rotateMs = MedianMs(kRounds * 2, [&] {
        ++step;
        session.SetLive(qm::edit::RotateEdit{0.5 * step});
        session.Preview();
    });
    session.ClearLive();
    Figure("tone_preview_ms", toneMs, "ms");
    Figure("rotate_preview_ms", rotateMs, "ms");
    Figure("preview_update_ratio", std::max(toneMs, rotateMs) / decodeMs, "x");

    // Saving: crop + rotate + tone on the full page, against decode + encode.
    const std::string plain = dir.filePath("plain.jpg").toStdString();
    QFile::copy(QString::fromStdString(file), QString::fromStdString(plain));
    session.Apply(qm::edit::CropEdit{{0.05, 0.05, 0.9, 0.9}});
    session.Apply(qm::edit::RotateEdit{2.5});
    session.Apply(qm::edit::ToneEdit{1, 1, 1});
    const QString edited = dir.filePath("edited.jpg");
    QFile::copy(QString::fromStdString(file), edited);
    bool saved = true;
    // The reference and the save take turns, round by round, so a change in the machine's
    // load falls on both alike.
    std::vector<double> referenceTimes, saveTimes;
    for (int round = 0; round < 2 * kRounds + 1; ++round) {
        double start = CpuMs();
        auto decoded = qm::codec::ReadImageFile(plain, error);
        if (decoded) qm::codec::WriteImageFile(plain, decoded->pixels, decoded->dpiX, decoded->dpiY, 90, error);
        referenceTimes.push_back(CpuMs() - start);
        start = CpuMs();
        const cv::Mat full = session.RenderFull();
        saved = saved && qm::SaveEditedFile(edited, full, session.DpiX(), session.DpiY(), 90).result ==
                             qm::EditSaveResult::Saved;
        saveTimes.push_back(CpuMs() - start);
    }
    const double decodeEncodeMs = Median(referenceTimes);
    const double saveMs = Median(saveTimes);
    Figure("decode_encode_ms", decodeEncodeMs, "ms");
    if (!saved) return Fail("the edited page was not saved");
    Figure("edit_save_ms", saveMs, "ms");
    Figure("save_ratio", saveMs / decodeEncodeMs, "x");

    // AI fill of a blot in the page's outer margin (blank paper), 600 x 600 pixels.
    cv::Mat blotted = page.clone();
    const cv::Point centre(page.cols - 330, page.rows / 2);
    DrawBlot(blotted, centre, 220);
    const cv::Rect region(centre.x - 300, centre.y - 300, 600, 600);
    std::vector<double> fillTimes;
    cv::Mat filled;
    for (int i = 0; i < kRounds; ++i) {
        filled = blotted.clone();
        const double start = CpuMs();
        if (qm::edit::FillRegion(filled, qm::edit::ToRelative(region, filled.size())) != 0) return Fail("AI fill failed");
        fillTimes.push_back(CpuMs() - start);
    }
    std::sort(fillTimes.begin(), fillTimes.end());
    const double fillMs = fillTimes[fillTimes.size() / 2];
    Figure("ai_fill_ms_per_mpix", fillMs / (region.area() / 1e6), "ms/Mpix");
    Figure("ai_fill_seam_delta", SeamDelta(filled, region, 24), "grey levels");
    return true;
}

}  // namespace

int main() {
    qm::KeepImageBuffersForReuse();
    return Run() ? 0 : 1;
}
