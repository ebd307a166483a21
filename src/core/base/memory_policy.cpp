#include "core/base/memory_policy.h"

#include <malloc.h>

namespace qm {

namespace {
// Blocks up to this size come from the heap rather than from a mapping of their own: a
// 16-megapixel float remap table (128 MB) is the largest buffer a page needs.
constexpr int kLargestPooledBlock = 256 << 20;
// Free memory the heap keeps before giving it back: about two pages' worth of buffers.
constexpr int kKeptFreeMemory = 512 << 20;
}  // namespace

void KeepImageBuffersForReuse() {
    // Both settings are hints; when the C library refuses one, the defaults stay.
    mallopt(M_MMAP_THRESHOLD, kLargestPooledBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

}  // namespace qm
