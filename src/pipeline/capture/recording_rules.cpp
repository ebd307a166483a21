/*
 * Stateless rules that turn recording choices into paths, sizes and display text; unknown choices
 * fall back to the first entry.
 */
#include "pipeline/capture/recording_rules.h"

#include <QDir>

namespace qm::capture {

QStringList RecordingFormats()
{
    return {QStringLiteral("AVI"), QStringLiteral("MP4"), QStringLiteral("WMV"), QStringLiteral("FLV")};
}

QStringList RecordingSizes()
{
    return {QStringLiteral("1080P"), QStringLiteral("720P"), QStringLiteral("600P"), QStringLiteral("480P")};
}

int ChoiceIndex(const QStringList& choices, const QString& stored)
{
    const qsizetype at = choices.indexOf(stored);
    return at < 0 ? 0 : int(at);
}

QString RecordingFilePath(const QString& folder, const QDateTime& start, const QString& format)
{
    return QDir(folder).filePath(start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u'.' + format);
}

QSize RecordingFrameSize(const QString& sizeChoice)
{
    if (sizeChoice == u"720P") return {1280, 720};
    if (sizeChoice == u"600P") return {1024, 600};
    if (sizeChoice == u"480P") return {720, 480};
    return {1920, 1080};
}

bool RecordingRefused(int group, QSize stillSize)
{
    // Widened to 64 bits before multiplying so that large sizes cannot overflow. 2592 x 1944 =
    // 5,038,848 is refused, exactly 5,000,000 is not.
    return (group == 1 || group == 2) && qint64(stillSize.width()) * stillSize.height() > 5000000;
}

QString ElapsedText(qint64 seconds)
{
    if (seconds < 0) seconds = 0;
    // 3725 seconds give [01:02:05]. Hours do not wrap at 24 and take more digits from 100 on.
    return QString::asprintf("[%02lld:%02lld:%02lld]", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

}  // namespace qm::capture
