#include "pipeline/edit/seal_rules.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/codec/image_codec.h"

namespace qm {

SealFileCheck CheckSealFile(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension != QLatin1String("jpg") && extension != QLatin1String("png") && extension != QLatin1String("bmp"))
        return SealFileCheck::BadFormat;
    codec::CodecError error;
    const auto decoded =
        codec::ReadImageFile(QFile::encodeName(path).toStdString(), error, {}, codec::TypeFrom::Content);
    return decoded && !decoded->pixels.empty() ? SealFileCheck::Ok : SealFileCheck::Unreadable;
}

QString SealFileMessage(SealFileCheck check) {
    switch (check) {
    case SealFileCheck::BadFormat: return QStringLiteral("图片格式错误");
    case SealFileCheck::Unreadable: return QStringLiteral("印章图片导入失败");
    case SealFileCheck::Ok: break;
    }
    return {};
}

int SealSizeFactor(int width) {
    // The ranges leave the widths 500, 1000, 2000 and 3000 out; like every width outside
    // them, such a seal keeps its full size (factor 1). The 2000-pixel seal drawn at full
    // size is the known behaviour, and the other three boundaries follow the same rule
    // rather than a neighbour's factor, so one rule covers all four.
    if (width >= 3001) return 10;
    if (width >= 2001 && width <= 2999) return 7;
    if (width >= 1001 && width <= 1999) return 5;
    if (width >= 501 && width <= 999) return 2;
    return 1;
}

}  // namespace qm
