// Barcode recognition with ZXing-cpp: every linear and matrix format it knows, several
// codes per image. Results are kept per calling thread.
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"

#define ZX_USE_UTF8 1  // text() gives UTF-8
#include <ZXing/ReadBarcode.h>

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

using namespace qm::detail;

namespace {

struct FoundCode {
    std::u16string text;
    std::string format;
};

thread_local std::vector<FoundCode> foundCodes;

}  // namespace

int qmInitBarcode()
{
    foundCodes.clear();
    return QM_OK;
}

int qmDiscernBarcode(QMIMAGE image, int)
{
    foundCodes.clear();
    if (!image || image->mat.empty())
        return fail(QM_ERR_ARGUMENT, "no image");
    const cv::Mat& m = image->mat;
    const ZXing::ImageView view(m.data, m.cols, m.rows,
                                m.channels() == 1 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::BGR,
                                int(m.step[0]));
    try {
        // Linear and matrix codes are read in two passes. Debian's ZXing 1.4 aborts on
        // an assertion when it merges linear results found at several scales, so the
        // linear pass keeps the full scale only.
        for (const bool linear : {true, false}) {
            ZXing::DecodeHints hints;
            hints.setFormats(linear ? ZXing::BarcodeFormat::LinearCodes : ZXing::BarcodeFormat::MatrixCodes);
            hints.setTryHarder(true);
            hints.setTryRotate(true);
            hints.setTryDownscale(!linear);
            hints.setMaxNumberOfSymbols(255);
            for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
                if (!result.isValid())
                    continue;
                FoundCode code;
                code.text = QString::fromStdString(result.text()).toStdU16String();
                code.format = ZXing::ToString(result.format());
                foundCodes.push_back(std::move(code));
            }
        }
    } catch (const std::exception& e) {
        foundCodes.clear();
        return fail(QM_ERR_FORMAT, std::string("barcode recognition failed: ") + e.what());
    }
    return QM_OK;
}

int qmGetBarcodeCount()
{
    return int(foundCodes.size());
}

int qmGetBarcodeData(int index, char16_t* buffer, int capacity)
{
    if (index < 0 || index >= int(foundCodes.size()))
        return fail(QM_ERR_ARGUMENT, "no barcode " + std::to_string(index));
    const std::u16string& text = foundCodes[size_t(index)].text;
    const int length = int(text.size());
    if (!buffer)
        return length;
    if (capacity < length + 1)
        return fail(QM_ERR_BUFFER, "barcode buffer too small");
    std::copy(text.begin(), text.end(), buffer);
    buffer[length] = u'\0';
    return length;
}

int qmGetBarcodeFormat(int index, char* buffer, int size)
{
    if (index < 0 || index >= int(foundCodes.size()) || !buffer || size <= 0)
        return fail(QM_ERR_ARGUMENT, "no barcode " + std::to_string(index));
    const std::string& name = foundCodes[size_t(index)].format;
    if (int(name.size()) >= size)
        return fail(QM_ERR_BUFFER, "format buffer too small");
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = '\0';
    return QM_OK;
}
