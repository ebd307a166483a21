// The exception boundary of the engine's and the finishing steps' plain functions.
// They run on worker threads, where an exception that escapes ends the whole program;
// at their edge every exception (OpenCV's, out of memory, any other) is logged and
// turned into the function's failure value.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include <opencv2/core.hpp>

namespace qm::engine {

// Writes one level-2 line to the library log naming the entry point and the exception.
void LogEscapedException(const char* entry, const char* kind, const char* what) noexcept;

// A test seam: called at the start of every guarded entry point with its name; a hook
// that throws stands for a step failing inside the call. Null (the default): nothing.
using EntryFaultHook = void (*)(const char* entry);
void SetEntryFaultHook(EntryFaultHook hook) noexcept;
void RunEntryFaultHook(const char* entry);

// Runs body() and returns its result, or `failure` when it throws.
template <typename R, typename F>
R GuardEntry(const char* entry, R failure, F&& body) noexcept {
    try {
        RunEntryFaultHook(entry);
        return std::forward<F>(body)();
    } catch (const cv::Exception& e) {
        LogEscapedException(entry, "OpenCV error", e.what());
    } catch (const std::bad_alloc&) {
        LogEscapedException(entry, "out of memory", "");
    } catch (const std::exception& e) {
        LogEscapedException(entry, "exception", e.what());
    } catch (...) {
        LogEscapedException(entry, "unknown exception", "");
    }
    return failure;
}

}  // namespace qm::engine
