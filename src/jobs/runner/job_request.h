#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace qm {

// What a job reports back to the code that ran it (the window's JobResult).
enum JobResultCode : int {
    JobNoResult = 0,
    JobSucceeded = 1,
    JobFailed = -1,
    JobFlattenRefused = -2,      // mode 0: flattening refused the picture's size
    JobCancelledByOperator = 2,  // mode 2: the operator cancelled the file dialog
};

// The job modes of the waiting window; any other number runs no job.
enum JobMode : int {
    JobModeNone = -1,
    JobModeAutoFlatten = 0,
    JobModeLoadFiles = 2,
    JobModeLoadFolder = 3,
    JobModeImportFolderAsBook = 4,
    JobModeReflattenTicked = 5,
    JobModeExportTicked = 7,
    JobModeAutoCurveDots = 8,
    JobModeExportAll = 11,
    JobModeBarcodeReport = 12,
    JobModeManualFlatten = 13,
    JobModeProcessingPreview = 17,
    JobModeSetPageKind = 18,
    JobModeColourCurrent = 19,
    JobModeBatchColour = 20,
    JobModeBatchRotate = 21,
    JobModeBatchCrop = 22,
    JobModeBatchAdjust = 23,
};

// True for the numbers the table of job modes lists.
bool IsListedJobMode(int mode);

// A job request: the mode and its parameters. The meaning of the flags and texts is the
// mode's own; the defaults are those of a fresh window.
struct JobRequest {
    int WMode = JobModeNone;
    QString Text1, Text2, Text3;
    std::array<std::uint8_t, 5> flags{1, 1, 1, 0, 0};  // Flag1 .. Flag5
    int JobColourCode = 0;
    int PageKind = -1;
    int RotateArg = 0;
    std::array<int, 5> CropArgs{};
    std::array<int, 3> BdqArgs{};

    // Flag1 .. Flag5 by their number (1-based); 0 for any other number.
    std::uint8_t Flag(int number) const {
        return number >= 1 && number <= 5 ? flags[std::size_t(number - 1)] : 0;
    }

    // SetJob: the mode and the five flags in order.
    static JobRequest Mode(int mode, std::uint8_t flag1 = 1, std::uint8_t flag2 = 1, std::uint8_t flag3 = 1,
                           std::uint8_t flag4 = 0, std::uint8_t flag5 = 0) {
        JobRequest request;
        request.WMode = mode;
        request.flags = {flag1, flag2, flag3, flag4, flag5};
        return request;
    }
};

}  // namespace qm
