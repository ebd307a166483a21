// Speed and accuracy of the document detector on desk scenes from the scene renderer.
// Times are the CPU time of the measuring thread (OpenCV runs on that one thread), so
// the ratios do not depend on how busy the machine's other cores are. Prints "figure:"
// lines:
//   detect_ratio_1080p   auto_rotate on a 1920 x 1080 preview frame over the frame's plain
//                        resize and grey conversion to the working size (median per
//                        frame, summed over the frames; one thread for both)
//   deskew_file_ratio    DeskewAndCrop on a 4608 x 3456 JPEG still (load, detect, rotate,
//                        crop, save) over a JPEG decode plus encode of the same file
//   angle_error_max_deg  largest skew error on single-sheet frames (1080p and stills)
//   multi_found_pct      documents found by multiAutoRotate on frames with one to nine
//                        documents, out of those it can report (at most 8 per frame)
//   multi_angle_error_max_deg  largest skew error over the documents found there
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/qm/qm.h"
#include "imaging/scene/scene.h"
#include "pipeline/deskew/detector_steps.h"
#include "pipeline/deskew/deskew_file_step.h"
#include "pipeline/deskew/document_detector.h"
#include "core/base/memory_policy.h"

namespace {

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double SecondsOf(const std::function<void()>& work) {
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(SecondsOf(work));
    return Median(times);
}

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

// The ground-truth skew folded into [-45, 45] degrees, as the detector reports it.
double FoldedDegrees(double degrees) {
    while (degrees > 45) degrees -= 90;
    while (degrees < -45) degrees += 90;
    return degrees;
}

double AngleError(float detected_radians, double truth_degrees) {
    const double d = std::fabs(detected_radians * 180.0 / CV_PI - FoldedDegrees(truth_degrees));
    return std::min(d, std::fabs(90.0 - d));
}

qm::scene::DeskScene SingleSheet(cv::Size size, std::uint64_t seed, double angle) {
    qm::scene::DeskSceneParams params;
    params.outputSize = size;
    params.seed = seed;
    params.documentCount = 1;
    params.cards = false;
    params.fieldWidthMm = 700;  // an A4 sheet turned by 40 degrees fits the 16:9 view
    qm::scene::DeskDocumentSpec sheet;
    sheet.sizeMm = seed % 2 ? cv::Size2d(210, 297) : cv::Size2d(297, 210);
    sheet.angleDeg = angle;
    params.documents = {sheet};
    return qm::scene::renderDeskScene(params);
}

}  // namespace

int main() {
    qm::KeepImageBuffersForReuse();
    if (!qm::scene::ensureGuiApplication()) return 1;
    cv::setNumThreads(1);

    // Preview frames: single sheets turned from -40 to 40 degrees.
    double detect_total = 0;
    double reference_total = 0;
    double angle_error_max = 0;
    int misses = 0;
    const cv::Size preview(1920, 1080);
    for (int i = 0; i < 17; ++i) {
        const double angle = -40.0 + 5.0 * i;
        const qm::scene::DeskScene scene = SingleSheet(preview, 100 + i, angle);
        const cv::Size working = qm::detect::WorkingSize(preview.width, preview.height,
                                                         qm::detect::WorkingFactor(preview.width, preview.height));
        cv::Mat small, grey;
        reference_total += MedianSeconds(15, [&] {
            cv::resize(scene.image, small, working, 0, 0, cv::INTER_LINEAR);
            cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
        });
        float detected = 0;
        qm::Corners corners;
        int result = 0;
        detect_total += MedianSeconds(15, [&] { result = qm::auto_rotate(scene.image, &detected, &corners, nullptr); });
        if (result != qm::kDetectOk) {
            ++misses;
            std::printf("missed: preview sheet at %.1f deg (result %d)\n", angle, result);
            continue;
        }
        angle_error_max = std::max(angle_error_max, AngleError(detected, scene.documents[0].angleDeg));
    }
    Figure("detect_ratio_1080p", detect_total / reference_total, "x");
    std::printf("info: auto_rotate 1080p median %.2f ms, resize+grey %.2f ms\n", detect_total / 17 * 1e3,
                reference_total / 17 * 1e3);

    // Stills: DeskewAndCrop end to end against a JPEG decode plus encode.
    QTemporaryDir dir;
    double step_total = 0;
    double codec_total = 0;
    for (int i = 0; i < 3; ++i) {
        const double angle = -30.0 + 27.0 * i;
        const qm::scene::DeskScene scene = SingleSheet({4608, 3456}, 300 + i, angle);
        const QString still = dir.filePath(QString("still%1.jpg").arg(i));
        QMIMAGE image = qmImageFromMat(scene.image, 300, 300);
        qmSaveImage(image, still, 90);
        qmReleaseImage(image);

        float detected = 0;
        qm::Corners corners;
        if (qm::auto_rotate(scene.image, &detected, &corners, nullptr) == qm::kDetectOk) {
            angle_error_max = std::max(angle_error_max, AngleError(detected, scene.documents[0].angleDeg));
        } else {
            ++misses;
            std::printf("missed: still sheet at %.1f deg\n", angle);
        }

        const QString copy = dir.filePath("reencoded.jpg");
        codec_total += MedianSeconds(3, [&] {
            QMIMAGE loaded = qmLoadImage(still);
            qmSaveImage(loaded, copy);
            qmReleaseImage(loaded);
        });
        qm::DeskewStepState state;
        state.liveProcessType = qm::kPaperTypeKeepSrc;
        state.deskewCrop = 1;
        const QString page = dir.filePath("page.jpg");
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            QFile::remove(page);
            QFile::copy(still, page);
            bool replaced = false;
            times.push_back(SecondsOf([&] { replaced = qm::DeskewAndCrop(page, state); }));
            if (!replaced) std::printf("DeskewAndCrop left still %d unchanged\n", i);
        }
        step_total += Median(times);
    }
    Figure("deskew_file_ratio", step_total / codec_total, "x");
    std::printf("info: DeskewAndCrop 4608x3456 median %.0f ms, decode+encode %.0f ms\n", step_total / 3 * 1e3,
                codec_total / 3 * 1e3);
    Figure("angle_error_max_deg", misses > 0 ? 90.0 : angle_error_max, "deg");

    // Several documents: one to nine sheets and cards per frame.
    int expected = 0;
    int found = 0;
    double multi_error_max = 0;
    for (int i = 0; i < 27; ++i) {
        qm::scene::DeskSceneParams params;
        params.outputSize = preview;
        params.seed = 500 + i;
        params.documentCount = 1 + i % 9;
        params.maxAngleDeg = 40;
        const qm::scene::DeskScene scene = qm::scene::renderDeskScene(params);
        std::vector<qm::DetectedDocument> docs;
        qm::multiAutoRotate(scene.image, &docs);
        const int reportable = std::min<int>(static_cast<int>(scene.documents.size()), qm::kMaxDocuments);
        expected += reportable;
        int matched = 0;
        for (const qm::scene::DeskDocument& truth : scene.documents) {
            const std::vector<cv::Point2f> outline(truth.corners.begin(), truth.corners.end());
            for (const qm::DetectedDocument& doc : docs) {
                cv::Point2f centre(0, 0);
                for (const cv::Point& p : doc.corners) centre += cv::Point2f(p) * 0.25f;
                if (cv::pointPolygonTest(outline, centre, false) > 0) {
                    ++matched;
                    multi_error_max = std::max(multi_error_max, AngleError(doc.angle, truth.angleDeg));
                    break;
                }
            }
        }
        found += std::min(matched, reportable);
        if (matched < reportable)
            std::printf("info: frame %d: %d of %d documents found\n", i, matched, reportable);
    }
    Figure("multi_found_pct", 100.0 * found / expected, "%");
    Figure("multi_angle_error_max_deg", multi_error_max, "deg");
    return 0;
}
