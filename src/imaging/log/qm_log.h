#pragma once

#include <string>

// The library log of the device and imaging library.
//
// Levels: 2 for main steps and their results (start and end of an operation, failures,
// counts, progress), 4 for detailed tracing (engine calls with elapsed times, thread
// starts, internal states). Both are kept; every line carries its level.
//
// Convention for step messages: the format starts with "(%s) " and the first argument
// names the calling operation as "Class::Method", e.g.
//   qmWriteInfo(2, "(%s) ---SaveImage_ByTimestamp start----", "CDlg_FileList::SaveImage_ByTimestamp");
//
// Lines go to "qm.log" in the writable program folder, one whole line per call, safe
// from any thread and from several processes at once. Failures are silent.

// Appends one line "[L<level>][ProcessID:..][ThreadID:..][MM-DD hh:mm:ss_mmm]<text>".
// A trailing line feed in the text is not doubled.
void qmWriteInfo(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sends the library log to another file (tests, tools); null or "" restores the default
// qm::WritablePath("qm.log").
void qmSetLogFile(const char* path);

// The file the library log currently writes to.
std::string qmGetLogFile();
