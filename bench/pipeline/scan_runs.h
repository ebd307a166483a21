#pragma once

// Runs of `quillmere-cli scan` for the pipeline benchmark: the page rate on the virtual
// camera, and a loop of runs killed with SIGKILL at random moments, each followed by a
// check of the library it left.

#include <QString>

namespace qm::bench {

struct ScanRate {
    int pages = 0;
    double pagesPerMinute = 0;        // from the start of the command to its end
    double steadyPagesPerMinute = 0;  // from the first finished capture to the last
};
ScanRate MeasureScanRate(const QString& cli, int turns);

struct KillOutcome {
    int kills = 0;
    int pagesLostMax = 0;        // per kill: pages gone beyond the capture in flight
    int pagesFinishedAgain = 0;  // pages the next run finished again
    int unfinishedAtEnd = 0;     // pages without their processed files after a last full run
};
KillOutcome KillScanRuns(const QString& cli, int kills);

}  // namespace qm::bench
