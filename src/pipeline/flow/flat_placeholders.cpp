#include "pipeline/flow/flat_placeholders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/program_folder.h"
#include "imaging/codec/image_codec.h"

namespace qm {

namespace {

QByteArray MadePlaceholder(FlatPlaceholder which) {
    // The matrix takes rows first, so this is 800 wide and 600 high; colours are in BGR order,
    // which makes the failure picture a pale red.
    cv::Mat picture(600, 800, CV_8UC3, which == FlatPlaceholder::Loading ? cv::Scalar(235, 235, 235)
                                                                         : cv::Scalar(215, 215, 245));
    const char* text = which == FlatPlaceholder::Loading ? "Processing..." : "Flattening failed";
    cv::putText(picture, text, {140, 310}, cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(60, 60, 60), 3, cv::LINE_AA);
    std::vector<std::uint8_t> jpeg;
    codec::CodecError error;
    if (!codec::EncodeImage(codec::ImageFileType::Jpeg, picture, 96, 96, 90, jpeg, error)) return {};
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
}

QByteArray LoadPlaceholder(FlatPlaceholder which) {
    QFile file(ResourcePath(which == FlatPlaceholder::Loading ? QStringLiteral("image/Flat/Loading.jpg")
                                                              : QStringLiteral("image/Flat/Fail.jpg")));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (!bytes.isEmpty()) return bytes;
    }
    return MadePlaceholder(which);
}

}  // namespace

const QByteArray& FlatPlaceholderBytes(FlatPlaceholder which) {
    static const QByteArray loading = LoadPlaceholder(FlatPlaceholder::Loading);
    static const QByteArray fail = LoadPlaceholder(FlatPlaceholder::Fail);
    return which == FlatPlaceholder::Loading ? loading : fail;
}

bool WriteFlatPlaceholder(FlatPlaceholder which, const QString& file) {
    const QByteArray& bytes = FlatPlaceholderBytes(which);
    // Empty bytes mean that neither the installed file nor the drawn picture could be had; the
    // target is then left as it was.
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    return WriteFileAtomically(file, bytes);
}

bool HoldsLoadingPicture(const QString& file) {
    const QByteArray& loading = FlatPlaceholderBytes(FlatPlaceholder::Loading);
    QFile f(file);
    // The size is compared first, so a finished page is seldom read in full just to be told apart.
    if (f.size() != loading.size() || !f.open(QIODevice::ReadOnly)) return false;
    return f.readAll() == loading;
}

}  // namespace qm
