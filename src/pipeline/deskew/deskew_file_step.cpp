/*
 * Straightens and crops saved captures on disk. Both entry points first ask StepDeclined, then
 * load the file, detect, cut with CutOutDocument and save with the capture's resolution.
 * DeskewAndCrop replaces the file with its one document, while MultiDeskewAndCrop writes a file
 * for each document it can cut and save, and reports the list. The source file is written only
 * after a cut has succeeded, so a failure before that leaves the capture as it was.
 */
#include "pipeline/deskew/deskew_file_step.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "core/log/app_log.h"
#include "imaging/log/qm_log.h"
#include "imaging/qm/qm.h"
#include "library/paths/file_names.h"

namespace qm {

namespace {

constexpr const char* kSingleStep = "CDlg_FileList::DeskewAndCrop";
constexpr const char* kMultiStep = "CDlg_FileList::MultiDeskewAndCrop";

AppLog& Log() { return AppLog::Global(); }

// A capture as a 3-channel image with the resolution recorded in its file.
struct Capture {
    cv::Mat frame;
    int dpiX = QM_DEFAULT_DPI;
    int dpiY = QM_DEFAULT_DPI;
};

// Failure is reported through an empty frame, with the default resolution when nothing was loaded.
// Callers must test the frame before using it.
Capture LoadCapture(const QString& path) {
    Capture capture;
    QMIMAGE image = qmLoadImage(path);
    if (image == nullptr) return capture;
    try {
        if (image->mat.channels() == 1) {
            cv::cvtColor(image->mat, capture.frame, cv::COLOR_GRAY2BGR);
        } else {
            capture.frame = image->mat;
        }
    } catch (const cv::Exception&) {
        // Caught here so that the image is still released below; the empty frame then counts as a
        // failed load.
        capture.frame.release();
    }
    capture.dpiX = image->dpiX;
    capture.dpiY = image->dpiY;
    qmReleaseImage(image);
    return capture;
}

// Saves a document with the capture's resolution; the library writes a temporary file
// and renames it, so a failed save leaves any existing file intact.
bool SaveDocument(const cv::Mat& page, const Capture& capture, const QString& path) {
    // The resolution has to be passed along because a cv::Mat carries none.
    QMIMAGE image = qmImageFromMat(page, capture.dpiX, capture.dpiY);
    if (image == nullptr) return false;
    const bool saved = qmSaveImage(image, path) == QM_OK;
    qmReleaseImage(image);
    return saved;
}

// Logs why the step does not apply; empty when it does.
bool StepDeclined(const DeskewStepState& state, int switch_value, const char* switch_text) {
    // True means that the caller must stop. The tests run in order and only the first reason that
    // applies is logged.
    if (state.imageMergeFlag) {
        Log().Write("pMain->m_bImageMergeFlag == true");
        return true;
    }
    if (state.liveProcessType != kPaperTypeKeepSrc) {
        Log().Write("paperType != PaperType_KeepSrc");
        return true;
    }
    if (switch_value <= 0) {
        Log().Write("%s", switch_text);
        return true;
    }
    return false;
}

}  // namespace

CropRect TrimCrop(const CropRect& crop, int margin) {
    // Each edge moves inward, so a margin of 5 takes 10 off both width and height. A margin too
    // large for the crop makes the edges cross, which is why callers check the size afterwards.
    return {crop.left + margin, crop.top + margin, crop.right - margin, crop.bottom - margin};
}

// Takes the untrimmed crop and applies the margin itself. Returns 4 when the margin leaves
// nothing, 2 when the page cannot be allocated, and otherwise the result of image_rotate_crop;
// callers treat 0 as success.
int CutOutDocument(const cv::Mat& frame, float angle, const CropRect& crop, int margin, cv::Mat* out) {
    const CropRect trimmed = TrimCrop(crop, margin);
    if (trimmed.width() <= 0 || trimmed.height() <= 0) return 4;
    try {
        *out = cv::Mat(trimmed.height(), trimmed.width(), frame.type());
    } catch (const cv::Exception&) {
        return 2;
    }
    // The page is allocated beforehand at exactly the trimmed size, which is the area passed here.
    return image_rotate_crop(frame, *out, angle, trimmed);
}

// True only when the file at path has been replaced. False covers a declined step, a failed load,
// no detection, an empty cut and a failed save alike; the log tells some of these apart.
bool DeskewAndCrop(const QString& path, const DeskewStepState& state) {
    Log().Write("DeskewAndCrop begin");
    qmWriteInfo(2, "(%s) DeskewAndCrop  start", kSingleStep);
    if (StepDeclined(state, state.deskewCrop, "nDeskew <= 0")) return false;

    bool replaced = false;
    qmWriteInfo(2, "(%s) DeskewAndCrop cvLoadImage start", kSingleStep);
    const Capture capture = LoadCapture(path);
    const cv::Mat& frame = capture.frame;
    qmWriteInfo(2, "(%s) DeskewAndCrop  cvLoadImage start", kSingleStep);
    if (!frame.empty()) {
        Log().Write("2");
        Log().Write("\tauto_rotate begin");
        qmWriteInfo(2, "(%s) DeskewAndCrop auto_rotate start", kSingleStep);
        float angle = 0;
        Corners corners;
        CropRect crop;
        // Returns before the closing log lines, so a log that stops after "auto_rotate start"
        // points to the detection.
        if (auto_rotate(frame, &angle, &corners, &crop) != kDetectOk) return false;
        qmWriteInfo(2, "(%s) DeskewAndCrop auto_rotate end", kSingleStep);
        Log().Write("\tauto_rotate end");

        qmWriteInfo(2, "(%s) DeskewAndCrop cvCreateImage start", kSingleStep);
        // Only tests whether anything is left after trimming. The cut below must get crop, not
        // trimmed, or the margin would come off twice.
        const CropRect trimmed = TrimCrop(crop, state.deskVal);
        if (trimmed.width() <= 0 || trimmed.height() <= 0) return false;
        cv::Mat page;
        qmWriteInfo(2, "(%s) DeskewAndCrop cvCreateImage end", kSingleStep);
        qmWriteInfo(2, "(%s) DeskewAndCrop image_rotate_crop start", kSingleStep);
        Log().Write("\timage_rotate_crop begin");
        const int result = CutOutDocument(frame, angle, crop, state.deskVal, &page);
        if (result != 0) return false;
        qmWriteInfo(2, "(%s) DeskewAndCrop image_rotate_crop end", kSingleStep);
        qmWriteInfo(2, "(%s) DeskewAndCrop cvSaveImage start", kSingleStep);
        // Overwrites the file that was loaded; the cut was made from the frame in memory.
        replaced = SaveDocument(page, capture, path);
        if (!replaced) qmWriteInfo(2, "(%s) DeskewAndCrop cvSaveImage failed, capture kept: %s", kSingleStep,
                                   path.toUtf8().constData());
        Log().Write("\timage_rotate_crop end, nRet=%d", result);
        qmWriteInfo(2, "(%s) DeskewAndCrop cvSaveImage end", kSingleStep);
    }
    qmWriteInfo(2, "(%s) DeskewAndCrop  end", kSingleStep);
    Log().Write("DeskewAndCrop end");
    return replaced;
}

// Both outputs are set on each return path. True means that they list saved documents; false means
// that they hold just the capture itself, with a count of 1.
bool MultiDeskewAndCrop(const QString& path, const DeskewStepState& state, QStringList& outputFiles,
                        int& documentCount) {
    // Whatever happens, the capture is never dropped: without documents it stays a page.
    auto keep_capture = [&]() {
        outputFiles = QStringList{path};
        documentCount = 1;
        return false;
    };
    Log().Write("DeskewAndCrop begin");
    if (StepDeclined(state, state.multiDeskewCrop, "nMultiDeskew <= 0")) return keep_capture();

    const Capture capture = LoadCapture(path);
    const cv::Mat& frame = capture.frame;
    if (frame.empty()) {
        qmWriteInfo(2, "(%s) cannot load the capture, kept as it is: %s", kMultiStep, path.toUtf8().constData());
        Log().Write("DeskewAndCrop end");
        return keep_capture();
    }
    Log().Write("2");
    Log().Write("\tmultiAutoRotate begin");
    std::vector<DetectedDocument> documents;
    if (multiAutoRotate(frame, &documents) != kDetectOk) return keep_capture();
    Log().Write("\tmultiAutoRotate end");

    // Used only for the second and later documents; the first one saved stays at path, wherever
    // that is.
    const QString folder = state.sourceFolder.isEmpty() ? QFileInfo(path).absolutePath() : state.sourceFolder;
    QStringList written;
    // Each cut reads the frame in memory, so replacing the file at path early in the loop does not
    // affect the documents still to come.
    for (const DetectedDocument& doc : documents) {
        cv::Mat page;
        Log().Write("\timage_rotate_crop begin");
        const int result = CutOutDocument(frame, doc.angle, doc.crop, state.deskVal, &page);
        if (result != 0) {
            qmWriteInfo(2, "(%s) image_rotate_crop failed (%d), document skipped", kMultiStep, result);
            continue;
        }
        // The first document takes the capture's own name; the others new capture names,
        // 10 ms apart so their time stamps differ.
        QString target = path;
        // Tests what has been saved, not the loop position. If the first of three documents cannot
        // be cut, the second takes the capture's name, the third gets a new one, and the count is
        // 2.
        if (!written.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            target = NewCaptureFilePath(folder);
        }
        // The target folder may not exist yet. A failure here is not checked, but shows up as a
        // failed save below.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!SaveDocument(page, capture, target)) {
            qmWriteInfo(2, "(%s) saving a document failed: %s", kMultiStep, target.toUtf8().constData());
            // A failed save leaves the name unused: while nothing has been written, the next
            // document tries path again.
            continue;
        }
        written.append(target);
        Log().Write("\timage_rotate_crop end, nRet=%d", result);
    }
    Log().Write("DeskewAndCrop end");
    // Reached with an empty list when nothing was detected or when each cut or save failed; the
    // capture then remains the only page.
    if (written.isEmpty()) return keep_capture();
    outputFiles = written;
    // Taken from the saved files, so skipped documents are not counted.
    documentCount = static_cast<int>(written.size());
    return true;
}

}  // namespace qm
