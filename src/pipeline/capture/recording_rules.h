#pragma once

// The rules of video recording: the file name, the frame size of the size choice, the
// refusal of recording at a large still resolution and the elapsed-time display.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qm::capture {

// The format and size choices in their list order.
QStringList RecordingFormats();  // AVI, MP4, WMV, FLV
QStringList RecordingSizes();    // 1080P, 720P, 600P, 480P
// The list index of a stored choice; any other text selects the first.
int ChoiceIndex(const QStringList& choices, const QString& stored);

// "<folder>/<yyyyMMdd_HHmmss>.<format>" from the local start time.
QString RecordingFilePath(const QString& folder, const QDateTime& start, const QString& format);
// 1920 x 1080, or 1280 x 720 for "720P", 1024 x 600 for "600P", 720 x 480 for "480P".
QSize RecordingFrameSize(const QString& sizeChoice);
// Groups 1 and 2 do not record while the still resolution is above 5,000,000 pixels.
bool RecordingRefused(int group, QSize stillSize);
// "[hh:mm:ss]" of the seconds since the start.
QString ElapsedText(qint64 seconds);

}  // namespace qm::capture
