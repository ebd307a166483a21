/*
 * Composes a synthetic picture of sheets and cards on a desk and reports where each of them lies.
 * Documents come from the caller's list or, if that is empty, from a random grid layout; each is
 * rendered flat, then warped into a layer of colour and coverage. The desk gets its shadows and
 * light first, the layers are blended over it in list order, and blur and noise come last. One
 * generator feeds layout, desk, lamp and sensor in that sequence, so an added or removed draw
 * changes the draws after it.
 */
#include "imaging/scene/desk_scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "imaging/scene/camera_effects.h"

namespace qm::scene {

namespace {

constexpr double kPi = 3.14159265358979323846;
const cv::Size2d kCardMm{85.6, 53.98};

// Columns by rows, with enough cells for up to nine documents, the limit renderDeskScene enforces;
// 5 leaves one cell of the 3 x 2 grid empty.
cv::Size gridFor(int count) {
    switch (count) {
    case 1: return {1, 1};
    case 2: return {2, 1};
    case 3: return {3, 1};
    case 4: return {2, 2};
    case 5:
    case 6: return {3, 2};
    default: return {3, 3};
    }
}

// Largest scale of a w × h rectangle turned by `angle` that fits a box.
double fitScale(cv::Size2d size, double angle, cv::Size2d box) {
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    // Bounding box of the turned rectangle. A 148 x 210 sheet at 90° needs 210 x 148, so it fits a
    // box of that size at scale 1.
    const double bw = c * size.width + s * size.height, bh = s * size.width + c * size.height;
    return std::min(box.width / bw, box.height / bh);
}

}  // namespace

DeskScene renderDeskScene(const DeskSceneParams& params) {
    if (params.outputSize.width < 64 || params.outputSize.height < 64 || params.outputSize.width > 12000 ||
        params.outputSize.height > 12000)
        throw std::runtime_error("renderDeskScene: output size out of range");
    const bool placed = !params.documents.empty();
    const int count = placed ? static_cast<int>(params.documents.size()) : params.documentCount;
    if (count < 1 || count > 9) throw std::runtime_error("renderDeskScene: between one and nine documents");

    DeskScene scene;
    scene.params = params;
    SceneRandom random(params.seed * 0x51ED27ull + 11);
    const cv::Size size = params.outputSize;
    const double fieldWidth = params.fieldWidthMm > 0 ? params.fieldWidthMm : 440.0;
    // One scale serves both axes: 4608 px over the default 440 mm is 10.47 px per mm, and 3456 px
    // then span 330 mm.
    const double pxPerMm = size.width / fieldWidth;
    const cv::Size2d field(fieldWidth, size.height / pxPerMm);

    std::vector<DeskDocumentSpec> specs = params.documents;
    if (!placed) {
        const cv::Size grid = gridFor(count);
        const cv::Size2d cell(field.width / grid.width, field.height / grid.height);
        const PageKind contents[] = {PageKind::LatinText, PageKind::ChineseText, PageKind::Picture, PageKind::Sealed};
        for (int i = 0; i < count; ++i) {
            DeskDocumentSpec spec;
            const double angle = random.uniform(-params.maxAngleDeg, params.maxAngleDeg);
            spec.angleDeg = angle;
            // A lone document is never made a card here. The short circuit also skips the draw, so
            // switching cards off shifts the random numbers that follow.
            spec.kind = params.cards && count > 1 && random.chance(0.3) ? DocumentKind::Card : DocumentKind::Sheet;
            // Using 86 % of the cell leaves a margin round each document, so neighbours cannot
            // overlap whatever their angle.
            const cv::Size2d room(cell.width * 0.86, cell.height * 0.86);
            cv::Size2d paper = spec.kind == DocumentKind::Card ? kCardMm
                               : random.chance(0.8)            ? cv::Size2d(148, 210)
                                                               : cv::Size2d(210, 148);
            double scale = fitScale(paper, angle * kPi / 180, room);
            if (spec.kind == DocumentKind::Sheet) scale *= random.uniform(0.75, 1.0);
            if (spec.kind == DocumentKind::Card && scale > 1.0) scale = 1.0;  // cards keep their real size when they fit
            spec.sizeMm = paper * scale;
            const double c = std::abs(std::cos(angle * kPi / 180)), s = std::abs(std::sin(angle * kPi / 180));
            const cv::Size2d box(c * spec.sizeMm.width + s * spec.sizeMm.height, s * spec.sizeMm.width + c * spec.sizeMm.height);
            // Half the room left over on each axis: a shift within it keeps the turned document
            // inside its room. The max absorbs a tiny negative rest from rounding.
            const double slackX = std::max(0.0, room.width - box.width) / 2, slackY = std::max(0.0, room.height - box.height) / 2;
            const int gx = i % grid.width, gy = i / grid.width;
            // Millimetres from the picture's centre. With four documents on 440 x 330 mm, i = 1 is
            // the top right cell, centred at (110, -82.5) before the shift.
            spec.centreMm = cv::Point2d(-field.width / 2 + cell.width * (gx + 0.5) + random.uniform(-slackX, slackX),
                                        -field.height / 2 + cell.height * (gy + 0.5) + random.uniform(-slackY, slackY));
            spec.content = contents[random.integer(0, 3)];
            specs.push_back(spec);
        }
    }

    scene.image = renderDesk(size, random.next());
    // Each sheet is warped only within its own bounding box.
    struct Layer {
        cv::Rect box;
        cv::Mat content, coverage;
    };
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const DeskDocumentSpec& spec = specs[i];
        if (spec.sizeMm.width < 20 || spec.sizeMm.height < 20)
            throw std::runtime_error("renderDeskScene: a document is too small to print on");
        PageSpec page;
        page.kind = spec.kind == DocumentKind::Card ? PageKind::IdCard : spec.content;
        // Seeds differ between documents and between neighbouring scenes, since i stays below 9
        // and scene seeds lie 101 apart.
        page.seed = params.seed * 101 + i;
        page.sizeMm = spec.sizeMm;
        page.pxPerMm = pxPerMm;
        DeskDocument doc;
        doc.kind = spec.kind;
        doc.content = renderPage(page);

        const double a = spec.angleDeg * kPi / 180;
        const double w = doc.content.image.cols, h = doc.content.image.rows;
        const cv::Point2d centre(size.width / 2.0 - 0.5 + spec.centreMm.x * pxPerMm, size.height / 2.0 - 0.5 + spec.centreMm.y * pxPerMm);
        // document pixel (u, v) → image: rotate about the document's centre, then place
        const double ca = std::cos(a), sa = std::sin(a);
        const double cu = (w - 1) / 2, cv_ = (h - 1) / 2;
        // Computes centre + R * (p - c), with c the page's own middle. As y points down, a
        // positive angle turns the page clockwise.
        const cv::Matx23d m(ca, -sa, centre.x - ca * cu + sa * cv_, sa, ca, centre.y - sa * cu - ca * cv_);
        auto place = [&](double u, double v) {
            return cv::Point2f(static_cast<float>(m(0, 0) * u + m(0, 1) * v + m(0, 2)), static_cast<float>(m(1, 0) * u + m(1, 1) * v + m(1, 2)));
        };
        // Integer coordinates are pixel centres, so the paper's edge lies half a pixel beyond the
        // outermost ones.
        doc.corners = {place(-0.5, -0.5), place(w - 0.5, -0.5), place(w - 0.5, h - 0.5), place(-0.5, h - 0.5)};
        doc.centre = place(cu, cv_);
        doc.angleDeg = spec.angleDeg;
        doc.sizePx = cv::Size2f(static_cast<float>(w), static_cast<float>(h));
        for (const auto& corner : doc.corners)
            if (corner.x < 0 || corner.y < 0 || corner.x > size.width || corner.y > size.height)
                throw std::runtime_error("renderDeskScene: a document does not fit in the picture");

        Layer layer;
        const cv::Rect bounds = cv::boundingRect(std::vector<cv::Point2f>(doc.corners.begin(), doc.corners.end()));
        layer.box = cv::Rect(bounds.x - 2, bounds.y - 2, bounds.width + 4, bounds.height + 4) & cv::Rect(0, 0, size.width, size.height);
        cv::Matx23d local = m;
        local(0, 2) -= layer.box.x;
        local(1, 2) -= layer.box.y;
        layer.content = cv::Mat(layer.box.size(), CV_8UC3, cv::Scalar::all(0));
        cv::warpAffine(doc.content.image, layer.content, cv::Mat(local), layer.box.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        // Coverage with a one-pixel frame of zeros around the sheet: an anti-aliased edge.
        cv::Mat solid(doc.content.image.size(), CV_32F, cv::Scalar(1.0f));
        cv::copyMakeBorder(solid, solid, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0.0);
        cv::Matx23d framed = local;
        // The frame moves sheet pixel (u, v) to (u + 1, v + 1), so the turned vector (1, 1) is
        // taken off again; otherwise coverage would be offset from the content.
        framed(0, 2) -= ca - sa;
        framed(1, 2) -= sa + ca;
        cv::warpAffine(solid, layer.coverage, cv::Mat(framed), layer.box.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0.0);
        layers.push_back(std::move(layer));
        scene.documents.push_back(std::move(doc));
    }

    // Soft shadows under the sheets, computed at a quarter of the size.
    const cv::Size small(size.width / 4 + 1, size.height / 4 + 1);
    cv::Mat shadow = cv::Mat::zeros(small, CV_32F);
    for (const DeskDocument& doc : scene.documents) {
        std::vector<cv::Point> quad;
        for (const auto& c : doc.corners) quad.emplace_back(cvRound(c.x / 4), cvRound(c.y / 4));
        // Filling sets 1 rather than adding, so overlapping sheets do not darken the desk twice.
        cv::fillConvexPoly(shadow, quad, cv::Scalar(1.0), cv::LINE_AA);
    }
    cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), 3.0 * pxPerMm / 4 + 0.5);
    // Moves the shadow 1.5 mm right and 2.5 mm down; the division by 4 matches the small map.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 1.5 * pxPerMm / 4, 0, 1, 2.5 * pxPerMm / 4);
    cv::warpAffine(shadow, shadow, shift, small);
    // Lamp fall-off and vignetting in the same small map, then one gain over the desk.
    const double angle = random.uniform(0, 2 * kPi), fallOff = random.uniform(0.05, 0.2);
    const double diagonal = std::hypot(small.width, small.height) / 2;
    cv::Mat light(small, CV_32F), deskGain(small, CV_32F);
    for (int y = 0; y < small.height; ++y) {
        float* l = light.ptr<float>(y);
        float* g = deskGain.ptr<float>(y);
        const float* s = shadow.ptr<float>(y);
        for (int x = 0; x < small.width; ++x) {
            // Position along the lamp direction, 0.5 at the centre. In a diagonal direction the
            // corners can reach about 1.2, hence the clamp below.
            const double along = (static_cast<double>(x) / small.width - 0.5) * std::cos(angle) +
                                 (static_cast<double>(y) / small.height - 0.5) * std::sin(angle) + 0.5;
            const double r = std::hypot(x - small.width / 2.0, y - small.height / 2.0) / diagonal;
            // r is 0 in the centre and about 1 in the corners, so the light falls to about 0.8 *
            // 0.9 = 0.72 at the darkest.
            l[x] = static_cast<float>((1.0 - fallOff * std::clamp(along, 0.0, 1.0)) * (1.0 - 0.1 * r * r));
            g[x] = l[x] * (1.0f - 0.5f * s[x]);
        }
    }
    cv::Mat fullLight, fullDeskGain;
    cv::resize(light, fullLight, size, 0, 0, cv::INTER_LINEAR);
    cv::resize(deskGain, fullDeskGain, size, 0, 0, cv::INTER_LINEAR);
    // Must come before the sheets are blended in, or the shadows would darken the paper that casts
    // them.
    applyGain(scene.image, fullDeskGain);
    for (const Layer& layer : layers) {
        cv::Mat dst = scene.image(layer.box);
        const cv::Mat lit = fullLight(layer.box);
        for (int y = 0; y < dst.rows; ++y) {
            const float* a = layer.coverage.ptr<float>(y);
            const float* l = lit.ptr<float>(y);
            const auto* src = layer.content.ptr<cv::Vec3b>(y);
            auto* out = dst.ptr<cv::Vec3b>(y);
            for (int x = 0; x < dst.cols; ++x) {
                if (a[x] <= 0.0f) continue;
                // The desk is lit already, so the light applies to the page alone. With coverage
                // 0.5, desk 30, paper 240 and light 0.9 an edge pixel becomes 15 + 108 = 123.
                for (int c = 0; c < 3; ++c) out[x][c] = cv::saturate_cast<uchar>(out[x][c] * (1 - a[x]) + src[x][c] * a[x] * l[x]);
            }
        }
    }
    // The blur follows the width, sigma 0.6 at 4608 px and 0.3 at 2304; from 384 px down
    // applySensor skips it.
    applySensor(scene.image, 0.6 * size.width / 4608.0, params.noise, random.next());
    return scene;
}

}  // namespace qm::scene
