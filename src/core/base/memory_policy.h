#pragma once

namespace qm {

// Page work allocates and frees buffers of tens of megabytes for every page (decoded
// pictures, coefficient arrays, remap tables). By default the C library returns each such
// buffer to the system when it is freed, and the next page has fresh, zeroed memory
// faulted in again; on virtual machines that costs more than the image work itself (a
// lossless JPEG turn of a 2304 x 3456 half: 200 ms of processor time, 50 ms with the
// buffers reused). Large blocks are kept in the process for reuse instead, up to a bound.
// Called once at the start of the programs (before any thread is started).
void KeepImageBuffersForReuse();

}  // namespace qm
