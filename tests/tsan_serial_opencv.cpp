// Linked into every test of the ThreadSanitizer build. OpenCV runs its parallel loops
// on TBB's worker threads, which hand work over through atomics inside the
// uninstrumented libtbb; ThreadSanitizer cannot see that and reports every loop as a
// race. Under it OpenCV's loops run on the calling thread, so the reports are about
// this program's own threads.
#include <opencv2/core/utility.hpp>

namespace {
const bool serialOpenCv = [] {
    cv::setNumThreads(1);
    return true;
}();
}  // namespace
