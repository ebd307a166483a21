/*
 * Builds each camera frame in layers, the slowest to draw being kept longest. The constructor
 * paints the desk and works out, for each image column of both pages, where the paper lies and how
 * bright it is. drawSpread warps two flat text pages through these columns onto a copy of the desk
 * and keeps the result in spreadImage_. render picks the spread from the time, redraws that image
 * only when the spread changes, and adds the turning page and the laser line to the caller's copy.
 */
#include "imaging/qm/book_scene_cache.h"

#include "imaging/qm/qm.h"
#include "imaging/qm/text_measure.h"

#include <opencv2/imgproc.hpp>

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace qm::detail {
namespace {

const char* const kLatin =
    "Gallia est omnis divisa in partes tres, quarum unam incolunt Belgae, aliam Aquitani, tertiam qui "
    "ipsorum lingua Celtae, nostra Galli appellantur. Hi omnes lingua, institutis, legibus inter se "
    "differunt. Gallos ab Aquitanis Garumna flumen, a Belgis Matrona et Sequana dividit. Horum omnium "
    "fortissimi sunt Belgae, propterea quod a cultu atque humanitate provinciae longissime absunt, "
    "minimeque ad eos mercatores saepe commeant atque ea quae ad effeminandos animos pertinent important, "
    "proximique sunt Germanis, qui trans Rhenum incolunt, quibuscum continenter bellum gerunt. Qua de "
    "causa Helvetii quoque reliquos Gallos virtute praecedunt, quod fere cotidianis proeliis cum Germanis "
    "contendunt, cum aut suis finibus eos prohibent aut ipsi in eorum finibus bellum gerunt.";

const char* const kChinese =
    "道可道，非常道；名可名，非常名。无名天地之始；有名万物之母。故常无欲，以观其妙；常有欲，以观其徼。"
    "此两者，同出而异名，同谓之玄。玄之又玄，众妙之门。天下皆知美之为美，斯恶已；皆知善之为善，斯不善已。"
    "故有无相生，难易相成，长短相形，高下相倾，音声相和，前后相随。是以圣人处无为之事，行不言之教；"
    "万物作焉而不辞，生而不有，为而不恃，功成而弗居。夫唯弗居，是以不去。不尚贤，使民不争；"
    "不贵难得之货，使民不为盗；不见可欲，使民心不乱。";

// Splits text into lines no wider than width: Latin at spaces, Chinese at any character.
std::vector<std::string> wrap(const std::string& text, int pixelSize, int width, bool chinese)
{
    // Both branches grow a line until the next piece would make it too wide, then store it and
    // start anew with that piece. The test for an empty line lets a single piece wider than width
    // stand on a line of its own, instead of storing an empty line before it.
    std::vector<std::string> lines;
    std::string line;
    if (chinese) {
        // Going through QString keeps the three-byte UTF-8 characters whole; cutting the
        // std::string by bytes would split them.
        const QString all = QString::fromUtf8(text.c_str());
        for (const QChar ch : all) {
            const std::string candidate = line + QString(ch).toStdString();
            if (textAdvance(candidate, pixelSize) > width && !line.empty()) {
                lines.push_back(line);
                line = QString(ch).toStdString();
            } else {
                line = candidate;
            }
        }
    } else {
        size_t pos = 0;
        while (pos < text.size()) {
            // At the last word find returns npos, which min turns into the text's length, so the
            // word runs to the end and the loop stops.
            const size_t end = std::min(text.find(' ', pos), text.size());
            const std::string word = text.substr(pos, end - pos);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (textAdvance(candidate, pixelSize) > width && !line.empty()) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            pos = end + 1;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

BookSceneCache::BookSceneCache(cv::Size frameSize, bool hands) : size_(frameSize), hands_(hands)
{
    // The desk: dark wood-like grain, drawn once.
    desk_.create(size_, CV_8UC3);
    // The fixed seed gives the same desk in every run. The two sines together shift the base
    // colour by at most 9 either way, and the noise adds 0 to 5 on top.
    cv::RNG rng(12345);
    for (int y = 0; y < size_.height; ++y) {
        const double grain = 6 * std::sin(y * 0.05) + 3 * std::sin(y * 0.013 + 1.0);
        desk_.row(y).setTo(cv::Scalar(30 + grain, 34 + grain, 42 + grain));
    }
    cv::Mat noise(size_, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
    desk_ += noise;
    buildGeometry();
}

// Fits the book into the frame and fills left_ and right_ from the gutter outwards, so front() is
// at the fold and back() at the outer edge. The drawing methods rely on that order.
void BookSceneCache::buildGeometry()
{
    const int W = size_.width, H = size_.height;
    // Two pages of 0.71 times the height make the spread 1.42 heights wide, so the book takes at
    // most 84% of the frame's height and 92% of its width. For 1600x1200 the limits are 1008 and
    // 1036, which gives pages of 1008 by 715 with the gutter at 816.
    pageHeight_ = int(std::min(0.84 * H, 0.92 * W / 1.42));
    pageWidth_ = int(pageHeight_ * 0.71);
    gutterX_ = W / 2 + W / 100;
    centreY_ = H / 2;
    // Horizontal: the paper bends down steeply near the gutter, so the camera sees the
    // inner part foreshortened; the height grows where the paper is raised (closer to
    // the lens) and the bottom edge is a little wider than the top (perspective).
    auto columns = [&](int direction) {
        std::vector<PageColumn> cols;
        // Two steps per flat pixel move x by at most half a pixel each, so rounding cannot skip an
        // image column and leave a gap in the page. Steps that land on the column just stored are
        // dropped below.
        const int steps = pageWidth_ * 2;
        double x = 0;
        int lastX = -1;
        for (int i = 0; i <= steps; ++i) {
            const double u = double(i) / steps;
            // The slope is the share of a paper step that the camera sees: 0.35 at the fold, about
            // 0.76 at u = 0.07 and nearly 1 further out. Summed over the page this shortens it to
            // about 95%, so 715 flat pixels cover roughly 682 columns.
            const double slope = 1.0 - 0.65 * std::exp(-u / 0.07);
            x += slope * pageWidth_ / steps;
            const int cx = gutterX_ + direction * int(std::lround(x));
            if (cx == lastX || cx < 0 || cx >= W)
                continue;
            lastX = cx;
            // The paper rises fast from 0 at the fold to about 0.92 at u = 0.3, then sinks to 0.65
            // at the outer edge. Page height, the bow of the edges and the laser's bend all follow
            // this one value, so they stay in step.
            const double lift = (1 - std::exp(-u / 0.1)) * (1 - 0.35 * u * u);
            const double scale = 1.0 + 0.06 * lift;
            const double half = pageHeight_ / 2.0 * scale;
            const double bow = 0.025 * pageHeight_ * lift;  // edges bow outward where raised
            cols.push_back({cx, float(u), float(centreY_ - half - bow), float(centreY_ + half * 1.02 + bow),
                            float(1.0 - 0.45 * std::exp(-u / 0.06)), float(lift)});
        }
        return cols;
    };
    left_ = columns(-1);
    right_ = columns(+1);
}

// Draws one page as it would lie flat, without curve or shade; drawSpread adds both. Sizes follow
// the page height: 1008 pixels give 21-pixel text and a line step of 31.
cv::Mat BookSceneCache::flatPage(int pageNumber, bool chinese) const
{
    cv::Mat page(pageHeight_, pageWidth_, CV_8UC3, cv::Scalar(232, 240, 244));
    qmImageObject image{page, QM_DEFAULT_DPI, QM_DEFAULT_DPI};
    const int margin = pageWidth_ / 9;
    const int pixelSize = std::max(8, pageHeight_ / 46);
    const int lineStep = pixelSize * 3 / 2;
    const std::string body = chinese ? kChinese : kLatin;
    const qmFont font{nullptr, pixelSize};
    int y = margin;
    const auto lines = wrap(body, pixelSize, pageWidth_ - 2 * margin, chinese);
    // Repeated paragraphs fill the page; each spread starts at another line.
    for (int paragraph = 0; y < pageHeight_ - margin - lineStep; ++paragraph) {
        const size_t skip = size_t(pageNumber * 3 + paragraph) % std::max<size_t>(1, lines.size() / 2);
        for (size_t i = paragraph == 0 ? skip : 0; i < lines.size() && y < pageHeight_ - margin - lineStep; ++i) {
            // The first line drawn and each true paragraph start are indented by two characters'
            // height.
            const qmPoint at{margin + (i == 0 || (paragraph == 0 && i == skip) ? pixelSize * 2 : 0), y};
            qmDrawText(&image, &font, &at, lines[i].c_str(), 0x00202020);
            y += lineStep;
        }
        // This half-line gap also moves y on when a paragraph has drawn nothing, so the loop ends
        // even without lines.
        y += lineStep / 2;
    }
    const std::string number = std::to_string(pageNumber);
    const qmPoint footer{pageWidth_ / 2 - pixelSize / 2, pageHeight_ - margin / 2 - pixelSize};
    qmDrawText(&image, &font, &footer, number.c_str(), 0x00202020);
    return image.mat;
}

void BookSceneCache::drawSpread(int spread)
{
    // The clone keeps desk_ clean for the next spread; a plain assignment would share its pixels.
    spreadImage_ = desk_.clone();
    // The page block under the open pages: a few page edges at the outer sides.
    for (const auto* cols : {&left_, &right_}) {
        if (cols->empty())
            continue;
        const PageColumn& edge = cols->back();
        const int direction = cols == &left_ ? -1 : 1;
        // Drawn from the outermost edge inwards, so that nearer edges lie over farther ones. The
        // outer ones are lighter and sit lower at the top.
        for (int k = 6; k >= 1; --k) {
            const int x = edge.x + direction * k * std::max(1, size_.width / 900);
            cv::line(spreadImage_, {x, int(edge.top) + k * 2}, {x, int(edge.bottom) + k}, cv::Scalar(150 + 8 * k, 165 + 8 * k, 175 + 8 * k),
                     std::max(1, size_.width / 1200));
        }
    }
    // Spread 0 holds pages 1 and 2, spread 3 holds pages 7 and 8; the left page is always Latin
    // and the right one Chinese.
    const int first = 2 * spread + 1;
    const cv::Mat pages[2] = {flatPage(first, false), flatPage(first + 1, true)};
    for (int side = 0; side < 2; ++side) {
        const cv::Mat& flat = pages[side];
        const auto& cols = side == 0 ? left_ : right_;
        for (const PageColumn& c : cols) {
            // Left page: u runs from the gutter to the left edge, i.e. right to left
            // over the flat page.
            const float fx = side == 0 ? (1.0f - c.u) * float(flat.cols - 1) : c.u * float(flat.cols - 1);
            const int sx = std::clamp(int(fx), 0, flat.cols - 1);
            // The rows are cut to the frame here because at() does not check its bounds in release
            // builds; the columns were already cut in buildGeometry.
            const int y0 = std::max(0, int(std::ceil(c.top)));
            const int y1 = std::min(size_.height - 1, int(std::floor(c.bottom)));
            const float span = std::max(1.0f, c.bottom - c.top);
            for (int y = y0; y <= y1; ++y) {
                // Each image column stretches the full flat height between its own top and bottom,
                // which makes the text lines curve with the paper.
                const float fy = (float(y) - c.top) / span * float(flat.rows - 1);
                const int sy = std::clamp(int(fy), 0, flat.rows - 1);
                const cv::Vec3b p = flat.at<cv::Vec3b>(sy, sx);
                spreadImage_.at<cv::Vec3b>(y, c.x) =
                    cv::Vec3b(uint8_t(p[0] * c.shade), uint8_t(p[1] * c.shade), uint8_t(p[2] * c.shade));
            }
        }
    }
    if (hands_) {
        // Fingertips holding the pages down at the outer edges.
        const cv::Scalar skin(140, 170, 215);
        for (const auto* cols : {&left_, &right_}) {
            if (cols->empty())
                continue;
            const PageColumn& edge = cols->back();
            const int direction = cols == &left_ ? -1 : 1;
            const int r = std::max(6, pageHeight_ / 40);
            for (int f = 0; f < 3; ++f) {
                const int y = int(edge.bottom) - pageHeight_ / 5 + f * r * 2 + r;
                cv::ellipse(spreadImage_, {edge.x - direction * r, y}, {r * 3, r}, 0, 0, 360, skin, cv::FILLED, cv::LINE_AA);
            }
            cv::ellipse(spreadImage_, {edge.x + direction * r * 4, int(edge.bottom) - pageHeight_ / 8}, {r * 4, r * 7}, 0, 0, 360,
                        skin * 0.9, cv::FILLED, cv::LINE_AA);
        }
    }
    // Set last, as the key under which render finds spreadImage_ again; it starts at -1, so the
    // first frame draws.
    spread_ = spread;
}

void BookSceneCache::drawTurningPage(double progress, cv::Mat& out) const
{
    if (left_.empty() || right_.empty())
        return;
    // The free edge of the turning page sweeps from the right edge over to the left
    // one; in the middle of the turn the page stands up towards the lens.
    const double angle = progress * CV_PI;
    const double reach = std::cos(angle);
    const PageColumn& r = right_.back();
    const PageColumn& l = left_.back();
    // The edge follows the cosine: at progress 0 it lies on the right page's edge, at 0.5 over the
    // gutter and at 1 on the left page's edge. With the gutter at 816 and the right edge at 1498,
    // progress 0.25 puts it near 1298.
    const double edgeX = gutterX_ + reach * (reach >= 0 ? r.x - gutterX_ : gutterX_ - l.x);
    // Halfway through, the free edge is 18% taller and the page at its darkest, 0.75 of full
    // light; at both ends size and light are back to normal.
    const double grow = 1.0 + 0.18 * std::sin(angle);
    const double top = centreY_ - pageHeight_ / 2.0 * grow, bottom = centreY_ + pageHeight_ / 2.0 * grow;
    const cv::Point quad[4] = {{gutterX_, int(centreY_ - pageHeight_ / 2.0)}, {int(edgeX), int(top)},
                               {int(edgeX), int(bottom)}, {gutterX_, int(centreY_ + pageHeight_ / 2.0)}};
    const double light = 0.75 + 0.25 * std::abs(reach);
    cv::fillConvexPoly(out, quad, 4, cv::Scalar(232, 240, 244) * light, cv::LINE_AA);
    cv::polylines(out, std::vector<cv::Point>(quad, quad + 4), true, cv::Scalar(120, 130, 140), std::max(1, size_.width / 1000),
                  cv::LINE_AA);
}

void BookSceneCache::drawLaser(cv::Mat& out) const
{
    // The line projector draws a straight line on a flat desk; the raised paper bends
    // it (the higher the paper, the further it moves), which flattening reads back.
    std::vector<cv::Point> points;
    // left_ runs from the gutter outwards, so it is read backwards to make one unbroken line from
    // the left edge to the right.
    for (auto it = left_.rbegin(); it != left_.rend(); ++it)
        points.push_back({it->x, int(it->top + 0.6f * (it->bottom - it->top) - 0.05f * size_.height * it->lift)});
    for (const PageColumn& c : right_)
        points.push_back({c.x, int(c.top + 0.6f * (c.bottom - c.top) - 0.05f * size_.height * c.lift)});
    const int thickness = std::max(2, size_.width / 700);
    // A wide red line first and a thin bright one over it give a glowing core; the other order
    // would hide the core.
    cv::polylines(out, points, false, cv::Scalar(60, 60, 255), thickness + 2, cv::LINE_AA);
    cv::polylines(out, points, false, cv::Scalar(200, 200, 255), std::max(1, thickness / 2), cv::LINE_AA);
}

void BookSceneCache::render(double seconds, double secondsPerPage, double turnSeconds, bool laser, cv::Mat& out)
{
    // With 5 seconds per page and 1 per turn, second 11.5 falls in period 1 at 5.5, so the turn is
    // half done and spread 2 is shown. The two times must add up to more than zero, since the
    // period is a divisor.
    const double period = secondsPerPage + turnSeconds;
    const int spread = int(seconds / period);
    const double inPeriod = seconds - spread * period;
    const bool turning = inPeriod >= secondsPerPage;
    // During a turn the next spread is already underneath on the right; the turning
    // page covers the rest.
    const int shown = turning ? spread + 1 : spread;
    // The switch comes as the turn starts, and the next period shows the same spread, so a steady
    // run redraws once per period.
    if (shown != spread_)
        drawSpread(shown);
    // The pixels are copied, so what is drawn next into out does not mark the cached spread.
    spreadImage_.copyTo(out);
    if (turning)
        drawTurningPage((inPeriod - secondsPerPage) / turnSeconds, out);
    if (laser)
        drawLaser(out);
}

}  // namespace qm::detail
