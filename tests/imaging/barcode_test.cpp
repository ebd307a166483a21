// Barcodes generated with ZXing's writer, printed onto a page with rotation and noise,
// and read back through the library.
#include "imaging/qm/qm.h"
#include "test_support.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

#include <random>

using namespace qmtest;

namespace {

// Draws the code as an 8-bit grey picture with a margin around it, which readers need to find the
// edges of a code.
cv::Mat renderCode(ZXing::BarcodeFormat format, const std::wstring& text, int width, int height)
{
    const auto bits = ZXing::MultiFormatWriter(format).setEncoding(ZXing::CharacterSet::UTF8).setMargin(10)
                          .encode(text, width, height);
    const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
    // The Mat only borrows the pixels of the local matrix, so they are cloned before that matrix
    // is destroyed.
    return cv::Mat(matrix.height(), matrix.width(), CV_8UC1, const_cast<uint8_t*>(matrix.data())).clone();
}

// Lays a code onto the page at (x, y), turned by degrees, and adds sensor noise.
void printCode(cv::Mat& page, const cv::Mat& code, int x, int y, double degrees)
{
    // The diagonal is the longest extent at any angle, so a turned code is not cut off. For 240 by
    // 240 it is 339, which makes a square of 343.
    const int side = int(std::hypot(code.cols, code.rows)) + 4;
    cv::Mat canvas(side, side, CV_8UC1, cv::Scalar(255));
    code.copyTo(canvas(cv::Rect((side - code.cols) / 2, (side - code.rows) / 2, code.cols, code.rows)));
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(side / 2.f, side / 2.f), degrees, 1.0);
    // The corners uncovered by the turn are filled with white, since black ones would look like
    // parts of a code.
    cv::warpAffine(canvas, canvas, turn, canvas.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat bgr;
    cv::cvtColor(canvas, bgr, cv::COLOR_GRAY2BGR);
    // The square must lie wholly inside the page, or OpenCV throws.
    bgr.copyTo(page(cv::Rect(x, y, side, side)));
}

void addNoise(cv::Mat& page, unsigned seed)
{
    cv::Mat noise(page.size(), page.type());
    // A fixed state makes the noise the same in each run, so a failure can be repeated.
    cv::theRNG().state = seed;
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(12));
    cv::Mat shaded;
    // The sum is formed in 16 bits and limited to 0..255 on the way back, so 245 plus 20 becomes
    // 255 and does not wrap round.
    page.convertTo(shaded, CV_16SC3);
    cv::Mat n16;
    noise.convertTo(n16, CV_16SC3);
    cv::add(shaded, n16, shaded);
    shaded.convertTo(page, CV_8UC3);
}

std::u16string codeText(int i)
{
    // A null buffer asks for the length alone, without the terminator. The second call therefore
    // gets one more character of room, and the final resize drops the terminator again.
    const int length = qmGetBarcodeData(i, nullptr);
    if (length < 1)
        return {};
    std::u16string text(size_t(length) + 1, u'\0');
    EXPECT_EQ(qmGetBarcodeData(i, text.data(), length + 1), length);
    text.resize(size_t(length));
    return text;
}

struct CodeCase {
    ZXing::BarcodeFormat format;
    std::wstring text;
    std::u16string expected;
    int width, height;
    double degrees;
};

TEST(Barcodes, ReadsLinearAndMatrixCodesRotatedAndNoisyOnOnePage)
{
    const std::vector<CodeCase> cases = {
        {ZXing::BarcodeFormat::QRCode, L"Quillmere 書掃描 page 7", u"Quillmere 書掃描 page 7", 240, 240, 17},
        {ZXing::BarcodeFormat::Code128, L"BOOK-2026-001", u"BOOK-2026-001", 420, 120, 4},
        {ZXing::BarcodeFormat::EAN13, L"9780201379624", u"9780201379624", 380, 120, 0},
        {ZXing::BarcodeFormat::PDF417, L"Shelf 12 / Box 3", u"Shelf 12 / Box 3", 420, 160, 0},
    };
    cv::Mat page(1500, 1200, CV_8UC3, cv::Scalar(235, 240, 245));
    int x = 20, y = 20, rowHeight = 0;
    for (const auto& c : cases) {
        const cv::Mat code = renderCode(c.format, c.text, c.width, c.height);
        // Must match the formula in printCode, or neighbouring codes could overlap. At the
        // requested sizes the first two squares are 343 and 440 wide, so the third, 402 wide,
        // would end at 1245 and starts a new row at y = 480.
        const int side = int(std::hypot(code.cols, code.rows)) + 4;
        if (x + side > page.cols) {
            x = 20;
            y += rowHeight + 20;
            rowHeight = 0;
        }
        printCode(page, code, x, y, c.degrees);
        x += side + 20;
        rowHeight = std::max(rowHeight, side);
    }
    addNoise(page, 7);

    ImagePtr image(qmImageFromMat(page));
    ASSERT_EQ(qmInitBarcode(), QM_OK);
    ASSERT_EQ(qmDiscernBarcode(image.get()), QM_OK);
    std::vector<std::u16string> found;
    for (int i = 0; i < qmGetBarcodeCount(); ++i)
        found.push_back(codeText(i));
    // The order in which codes are found does not matter; the count afterwards rules out
    // duplicates and false finds.
    for (const auto& c : cases)
        EXPECT_NE(std::find(found.begin(), found.end(), c.expected), found.end())
            << ZXing::ToString(c.format);
    EXPECT_EQ(found.size(), cases.size());
}

// Codes that this ZXing finds only one at a time on a page.
TEST(Barcodes, ReadsSingleMatrixCodesOnANoisyPage)
{
    const std::vector<CodeCase> cases = {
        {ZXing::BarcodeFormat::DataMatrix, L"ARCHIVE-0042", u"ARCHIVE-0042", 160, 160, 30},
        {ZXing::BarcodeFormat::Aztec, L"Vol. III", u"Vol. III", 160, 160, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ZXing::ToString(c.format));
        cv::Mat page(600, 600, CV_8UC3, cv::Scalar(235, 240, 245));
        printCode(page, renderCode(c.format, c.text, c.width, c.height), 150, 150, c.degrees);
        addNoise(page, 3);
        ImagePtr image(qmImageFromMat(page));
        ASSERT_EQ(qmDiscernBarcode(image.get()), QM_OK);
        // Checked before the text is read, so a missed code fails here by its count.
        ASSERT_EQ(qmGetBarcodeCount(), 1);
        EXPECT_EQ(codeText(0), c.expected);
    }
}

TEST(Barcodes, BufferSizesFormatsAndEmptyPages)
{
    cv::Mat page(400, 400, CV_8UC1, cv::Scalar(255));
    // The rendered code has to be exactly 200 by 200 to fit this region.
    renderCode(ZXing::BarcodeFormat::QRCode, L"ABC", 200, 200).copyTo(page(cv::Rect(100, 100, 200, 200)));
    ImagePtr image(qmImageFromMat(page));
    ASSERT_EQ(qmDiscernBarcode(image.get()), QM_OK);
    ASSERT_EQ(qmGetBarcodeCount(), 1);
    EXPECT_EQ(qmGetBarcodeData(0, nullptr), 3);
    // Room for the three letters but not for the terminator, which must be refused.
    char16_t small[3];
    EXPECT_EQ(qmGetBarcodeData(0, small, 3), QM_ERR_BUFFER);
    char format[32];
    ASSERT_EQ(qmGetBarcodeFormat(0, format, sizeof format), QM_OK);
    EXPECT_STREQ(format, "QRCode");
    // With one code found, index 1 is just past the end. Both bad indices give a value below 1,
    // which codeText turns into an empty text.
    EXPECT_LT(qmGetBarcodeData(1, nullptr), 1);
    EXPECT_LT(qmGetBarcodeData(-1, nullptr), 1);

    ImagePtr blank(qmImageFromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar::all(255))));
    ASSERT_EQ(qmDiscernBarcode(blank.get()), QM_OK);
    // The count falls from 1 to 0, so a new search replaces the earlier results.
    EXPECT_EQ(qmGetBarcodeCount(), 0);
    EXPECT_NE(qmDiscernBarcode(nullptr), QM_OK);
}

}  // namespace
