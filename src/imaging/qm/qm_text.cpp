// Text drawing with FreeType; fonts are found through fontconfig. A character that the
// chosen font lacks is drawn with the default font, which covers Latin and Chinese.
#include "imaging/qm/qm.h"
#include "imaging/qm/qm_error.h"
#include "imaging/qm/text_measure.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QString>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

using namespace qm::detail;

namespace {

constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";

// Keeps each opened face for the life of the program. face() does not lock: callers take mutex()
// first and hold it while they use the face, because the pixel size and the loaded glyph are state
// inside the shared FT_Face.
class FontCache {
public:
    ~FontCache()
    {
        // Faces go before the library, since FT_Done_FreeType also destroys the faces that belong
        // to it.
        for (auto& [name, face] : faces_)
            if (face)
                FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    std::mutex& mutex() { return mutex_; }

    // The face for a family (fontconfig's best match), loaded once. Null when none.
    FT_Face face(const std::string& family)
    {
        if (auto it = faces_.find(family); it != faces_.end())
            return it->second;
        FT_Face face = nullptr;
        if (ensureLibrary()) {
            int index = 0;
            const std::string file = matchFile(family, index);
            if (!file.empty() && FT_New_Face(library_, file.c_str(), index, &face) != 0)
                face = nullptr;
        }
        // A failure is stored as null too, so a family that could not be loaded is not searched
        // for again on each call.
        faces_[family] = face;
        return face;
    }

private:
    bool ensureLibrary()
    {
        return library_ || FT_Init_FreeType(&library_) == 0;
    }

    static std::string matchFile(const std::string& family, int& index)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!pattern)
            return {};
        // Fontconfig expects both substitutions before a match; they apply the configured aliases
        // and fill in unset properties.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        std::string file;
        if (match) {
            FcChar8* path = nullptr;
            // path points into match, so the string is copied before the pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            // One file can hold several faces, as font collections do; the index selects the
            // matched one and stays 0 if none is given.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return file;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

FontCache& fonts()
{
    static FontCache cache;
    return cache;
}

// Lays an 8-bit coverage bitmap onto the image at (left, top) in the colour.
void blendGlyph(cv::Mat& img, const FT_Bitmap& bm, int left, int top, const cv::Scalar& colour)
{
    for (int row = 0; row < int(bm.rows); ++row) {
        const int y = top + row;
        if (y < 0 || y >= img.rows)
            continue;
        // Rows of the bitmap are pitch bytes apart, which can be more than its width.
        const uint8_t* cov = bm.buffer + row * bm.pitch;
        uint8_t* dst = img.ptr(y);
        for (int col = 0; col < int(bm.width); ++col) {
            const int x = left + col;
            const int a = cov[col];
            if (x < 0 || x >= img.cols || a == 0)
                continue;
            for (int c = 0; c < img.channels(); ++c) {
                uint8_t& p = dst[x * img.channels() + c];
                // Mixes by coverage, with 127 added for rounding: a pixel of 200 under ink 0 at
                // coverage 128 becomes (200 * 127 + 127) / 255 = 100. Coverage 255 gives the ink
                // exactly.
                p = uint8_t((p * (255 - a) + int(colour[c]) * a + 127) / 255);
            }
        }
    }
}

}  // namespace

int qmDrawText(QMIMAGE image, const qmFont* font, const qmPoint* point, const char* text, uint32_t colour,
               int, int)
{
    if (!image || image->mat.empty() || !point || !text)
        return fail(QM_ERR_ARGUMENT, "no image, point or text");
    const int pixelSize = font ? font->pixelSize : 32;
    if (pixelSize < 1 || pixelSize > 4096)
        return fail(QM_ERR_ARGUMENT, "font size out of range");
    const std::string family = font && font->family && *font->family ? font->family : kDefaultFamily;

    // Bits 16 to 23 are channel 0, as for the fill of qmCreateImage. On a grey image the colour
    // becomes its luminance: 0x0000FF gives 0.299 * 255, about 76.
    const cv::Scalar bgr((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    const cv::Scalar ink = image->mat.channels() == 1
                               ? cv::Scalar(0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2])
                               : bgr;

    std::lock_guard lock(fonts().mutex());
    FT_Face primary = fonts().face(family);
    FT_Face fallback = fonts().face(kDefaultFamily);
    if (!primary)
        primary = fallback;
    if (!primary)
        return fail(QM_ERR_UNAVAILABLE, "no font found for " + family);
    // Faces are shared between calls, so the size left by an earlier one must be replaced. Width 0
    // means the same as the height.
    for (FT_Face f : {primary, fallback})
        if (f)
            FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));

    // FreeType metrics are in 1/64 pixel. point is the top of the line: an ascender of 1920 is 30
    // pixels, so y = 10 puts the baseline at 40.
    const int ascender = int(primary->size->metrics.ascender >> 6);
    int penX = point->x;
    const int baseline = point->y + ascender;
    // UCS-4 keeps a character outside the basic plane as one code instead of two surrogates.
    for (const char32_t ch : QString::fromUtf8(text).toUcs4()) {
        FT_Face f = primary;
        // Index 0 means the font has no such glyph. If the default font lacks it too, the primary
        // font draws its missing-glyph mark.
        if (FT_Get_Char_Index(f, ch) == 0 && fallback && FT_Get_Char_Index(fallback, ch) != 0)
            f = fallback;
        if (FT_Load_Char(f, ch, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = f->glyph;
        // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
        // subtraction.
        blendGlyph(image->mat, g->bitmap, penX + g->bitmap_left, baseline - g->bitmap_top, ink);
        penX += int(g->advance.x >> 6);
        if (penX > image->mat.cols)
            break;
    }
    return QM_OK;
}

int qm::detail::textAdvance(const std::string& utf8, int pixelSize)
{
    std::lock_guard lock(fonts().mutex());
    FT_Face face = fonts().face(kDefaultFamily);
    if (!face || pixelSize < 1)
        return -1;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    int width = 0;
    // Loads glyphs without rendering them and cuts each advance to whole pixels before adding, as
    // qmDrawText does: three advances of 10.75 give 30, not 32.
    for (const char32_t ch : QString::fromStdString(utf8).toUcs4())
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0)
            width += int(face->glyph->advance.x >> 6);
    return width;
}
