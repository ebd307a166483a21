/*
 * Loads the camera table from JSON and derives from a camera's entry how its streams are set up.
 * ParseUsbIds takes the ids out of a display name, Lookup turns them into a model, and the model's
 * group and traits are the input of the index, format and resolution functions. Loading is all or
 * nothing: one bad entry leaves no models at all, and Lookup then still answers with a default
 * model. The group functions keep no state, so their results depend on their arguments alone.
 */
#include "pipeline/capture/camera_models.h"

#include "core/base/program_folder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace qm::capture {
namespace {

// Accepts lower case only, so ids have to be lower-cased before this check.
bool IsHexId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{4}$"));
    return pattern.match(text).hasMatch();
}

std::optional<IndexRule> ParseIndexRule(const QString& text)
{
    // A missing "indexRule" arrives here as an empty text and means no rule; only an unknown word
    // gives nullopt and makes the load fail.
    if (text.isEmpty() || text == u"none") return IndexRule::None;
    if (text == u"minimum") return IndexRule::Minimum;
    if (text == u"minusOne") return IndexRule::MinusOne;
    if (text == u"preview5") return IndexRule::Preview5;
    if (text == u"preview6") return IndexRule::Preview6;
    return std::nullopt;
}

// Unlike the index rule, the mode has no default: an entry without one is refused.
std::optional<InterpolatedSize::Mode> ParseMode(const QString& text)
{
    if (text == u"replace") return InterpolatedSize::Mode::Replace;
    if (text == u"before") return InterpolatedSize::Mode::Before;
    if (text == u"top") return InterpolatedSize::Mode::Top;
    return std::nullopt;
}

QString SizeLabel(int width, int height)
{
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

}  // namespace

bool CameraModelTable::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        // Models from an earlier load are dropped as well, so a failed reload does not go on with
        // old data.
        m_models.clear();
        return false;
    }
    return LoadFromJson(file.readAll(), error);
}

bool CameraModelTable::LoadFromJson(const QByteArray& json, QString* error)
{
    m_models.clear();
    m_unknownVendorGroup = 1;
    auto failWith = [&](const QString& why) {
        if (error) *error = why;
        m_models.clear();
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (doc.isNull()) return failWith(QStringLiteral("not JSON: %1").arg(parse.errorString()));
    if (!doc.isObject()) return failWith(QStringLiteral("the table is not an object"));
    const QJsonObject root = doc.object();
    // Set before the models are checked, and failWith does not reset it: a table that gives 3 here
    // and then fails on a model leaves unknown vendors with group 3.
    m_unknownVendorGroup = root.value(QStringLiteral("unknownVendorGroup")).toInt(1);
    const QJsonValue models = root.value(QStringLiteral("models"));
    if (!models.isArray()) return failWith(QStringLiteral("\"models\" is not a list"));
    // Rows are gathered apart and moved into the member only after the last one has passed.
    std::vector<CameraModel> rows;
    for (const QJsonValue& value : models.toArray()) {
        const QJsonObject o = value.toObject();
        CameraModel m;
        m.name = o.value(QStringLiteral("name")).toString();
        m.vendorId = o.value(QStringLiteral("vendor")).toString().toLower();
        m.productId = o.value(QStringLiteral("product")).toString().toLower();
        // A list element that is not an object reads as an empty one and is refused here, because
        // its ids are empty.
        if (!IsHexId(m.vendorId) || !IsHexId(m.productId))
            return failWith(QStringLiteral("model \"%1\": vendor and product must be 4 hex digits").arg(m.name));
        // A missing or non-numeric group reads as -1 and fails the range check, so it cannot pass
        // for group 0.
        m.group = o.value(QStringLiteral("group")).toInt(-1);
        if (m.group < 0 || m.group > 99) return failWith(QStringLiteral("model \"%1\": bad group").arg(m.name));
        m.laser = o.value(QStringLiteral("laser")).toBool(false);
        const auto rule = ParseIndexRule(o.value(QStringLiteral("indexRule")).toString());
        if (!rule) return failWith(QStringLiteral("model \"%1\": unknown index rule").arg(m.name));
        m.indexRule = *rule;
        m.stillResize = o.value(QStringLiteral("stillResize")).toBool(false);
        m.keyBox = o.value(QStringLiteral("keyBox")).toBool(false);
        m.keyPollMs = std::max(0, o.value(QStringLiteral("keyPoll")).toInt(0));
        for (const QJsonValue& entry : o.value(QStringLiteral("interpolated")).toArray()) {
            const QJsonObject e = entry.toObject();
            const auto mode = ParseMode(e.value(QStringLiteral("mode")).toString());
            InterpolatedSize size;
            size.index = e.value(QStringLiteral("index")).toInt(-1);
            size.width = e.value(QStringLiteral("width")).toInt(0);
            size.height = e.value(QStringLiteral("height")).toInt(0);
            // The defaults -1 and 0 above make missing fields fail here. The index is required for
            // the top mode too, although ResolutionList does not use it there.
            if (!mode || size.index < 0 || size.width <= 0 || size.height <= 0)
                return failWith(QStringLiteral("model \"%1\": bad interpolated size").arg(m.name));
            size.mode = *mode;
            m.interpolated.push_back(size);
        }
        // Lookup returns the first match, so a second row with the same ids would never be
        // reached.
        const bool duplicate = std::any_of(rows.begin(), rows.end(), [&](const CameraModel& r) {
            return r.vendorId == m.vendorId && r.productId == m.productId;
        });
        if (duplicate) return failWith(QStringLiteral("model %1:%2 is listed twice").arg(m.vendorId, m.productId));
        rows.push_back(std::move(m));
    }
    m_models = std::move(rows);
    return true;
}

CameraModel CameraModelTable::Lookup(const QString& vendorId, const QString& productId) const
{
    const QString vendor = vendorId.toLower();
    const QString product = productId.toLower();
    bool vendorKnown = false;
    for (const CameraModel& m : m_models) {
        if (m.vendorId != vendor) continue;
        vendorKnown = true;
        if (m.productId == product) return m;
    }
    CameraModel unknown;
    unknown.vendorId = vendor;
    unknown.productId = product;
    // If only 1234:0001 is listed, 1234:0002 gets group 0, while 9999:0002 gets the unknown-vendor
    // group.
    unknown.group = vendorKnown ? 0 : m_unknownVendorGroup;
    return unknown;
}

const CameraModelTable& InstalledCameraModels()
{
    // The result of Load is not checked: without a readable file the table is empty and Lookup
    // gives default models. The static is set up once, even when several threads call at the same
    // time.
    static const CameraModelTable table = [] {
        CameraModelTable t;
        t.Load(ResourcePath(QStringLiteral("camera/models.json")));
        return t;
    }();
    return table;
}

UsbIds ParseUsbIds(const QString& displayName)
{
    const QString name = displayName.toLower();
    // Returns the text after `key` up to the next "&" or the end, and the position where it
    // stopped, or -1 when the key is absent.
    auto after = [](const QString& text, const QString& key) {
        const qsizetype at = text.indexOf(key);
        if (at < 0) return std::pair<QString, qsizetype>{QString(), -1};
        const qsizetype start = at + key.size();
        const qsizetype end = text.indexOf(u'&', start);
        return std::pair<QString, qsizetype>{text.mid(start, end < 0 ? -1 : end - start), end < 0 ? text.size() : end};
    };
    UsbIds ids;
    const auto [vendor, vendorEnd] = after(name, QStringLiteral("vid_"));
    if (vendorEnd < 0) return ids;
    ids.vendorId = vendor;
    // The search starts where the vendor id ended, so a "pid_" in front of "vid_" is not found.
    // "cam vid_0ABC&pid_12EF&x" gives "0abc" and "12ef".
    ids.productId = after(name.mid(vendorEnd), QStringLiteral("pid_")).first;
    return ids;
}

bool IsVirtualCamera(const UsbIds& ids)
{
    return ids.vendorId == u"0000" && ids.productId == u"5156";
}

bool VirtualCameraLaserRequested()
{
    const char* value = std::getenv("QUILLMERE_CAMERA_LASER");
    // Only the exact text "1" counts. The null test must come first, as a string_view cannot be
    // built from a null pointer.
    return value && std::string_view(value) == "1";
}

bool StillFromDevice(int group)
{
    switch (group) {
    // Group 15 takes its stills from the device but has no case of its own in
    // ComputeStreamIndexes, where it gets still index 0.
    case 2: case 4: case 6: case 8: case 15: return true;
    default: return false;
    }
}

FocusPulse FocusPulseOf(int group)
{
    switch (group) {
    // Groups 1 and 5 have both steps at the same frame, 30; groups 3 and 7 leave 40 frames between
    // them.
    case 1: case 5: return {30, 30};
    case 3: case 7: return {10, 50};
    default: return {};
    }
}

StreamIndexes ComputeStreamIndexes(int group, IndexRule rule, int resolutionIndex, int resolutionCount)
{
    const int wanted = std::max(0, resolutionIndex);
    StreamIndexes s;
    switch (group) {
    case 1: case 5: case 3: case 7: s = {wanted, 1}; break;
    // The preview index is held at 5 or above while the still follows the setting: setting 3 gives
    // preview 5 and still 3, setting 7 gives 7 for both.
    case 2: case 4: case 6: case 8: s = {wanted > 5 ? wanted : 5, wanted}; break;
    default: s = {wanted, 0}; break;  // 15, 0, 13, 14 and any other group
    }
    // The rule works on the group's result. In group 1 with setting 0 the pair is {0, 1}, and
    // Minimum brings the still to 0; in group 2 with setting 3, MinusOne gives still 2.
    switch (rule) {
    case IndexRule::None: break;
    case IndexRule::Minimum: s.still = std::min(s.still, s.preview); break;
    case IndexRule::MinusOne: s.still = std::max(0, s.still - 1); break;
    case IndexRule::Preview5: s.preview = 5; break;
    case IndexRule::Preview6: s.preview = 6; break;
    }
    // Comes last because the fixed indexes 5 and 6 may lie beyond a short list: with 4 sizes,
    // preview 5 becomes 3. A count of 0 is left out, since clamp needs an upper bound not below
    // the lower one.
    if (resolutionCount > 0) {
        s.preview = std::clamp(s.preview, 0, resolutionCount - 1);
        s.still = std::clamp(s.still, 0, resolutionCount - 1);
    }
    return s;
}

int ChooseStreamFormat(int group, int subtypeBits, const std::vector<int>& format1Widths)
{
    // The test for a positive value keeps out negative ones, whose lowest bit may be set too: -1 &
    // 1 is 1. A width of exactly 4100 is not enough.
    if (group == 1 && subtypeBits > 0 && (subtypeBits & 1) &&
        std::any_of(format1Widths.begin(), format1Widths.end(), [](int w) { return w > 4100; }))
        return 1;
    return 2;
}

std::vector<ResolutionEntry> ResolutionList(const CameraModel& model, const std::vector<std::pair<int, int>>& deviceSizes)
{
    // Device sizes 4000 x 3000 and 2000 x 1500, with 3000 x 2250 before index 1 and 5000 x 3750 on
    // top, give 5000, 4000, 3000 and 2000 wide with device indexes 0, 0, 1, 1. A position in the
    // list is therefore not a device index.
    std::vector<ResolutionEntry> list;
    for (size_t i = 0; i < deviceSizes.size(); ++i) {
        const auto [w, h] = deviceSizes[i];
        ResolutionEntry entry{SizeLabel(w, h), int(i), w, h};
        for (const InterpolatedSize& s : model.interpolated)
            if (s.mode == InterpolatedSize::Mode::Before && s.index == int(i))
                list.push_back({SizeLabel(s.width, s.height), int(i), s.width, s.height});
        for (const InterpolatedSize& s : model.interpolated)
            if (s.mode == InterpolatedSize::Mode::Replace && s.index == int(i))
                entry = {SizeLabel(s.width, s.height), int(i), s.width, s.height};
        list.push_back(entry);
    }
    // A top entry streams at device size 0, so there must be one. Each goes in at the front, so
    // the last one in the table ends up first.
    if (!deviceSizes.empty())
        for (const InterpolatedSize& s : model.interpolated)
            if (s.mode == InterpolatedSize::Mode::Top)
                list.insert(list.begin(), {SizeLabel(s.width, s.height), 0, s.width, s.height});
    return list;
}

}  // namespace qm::capture
