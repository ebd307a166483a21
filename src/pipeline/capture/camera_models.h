#pragma once

// The document camera models: which group a camera belongs to (where its stills come
// from, its focus pulse and its stream indexes) and its traits (laser, index rule,
// interpolated sizes, still resize, key). The table is data, read from
// resource/camera/models.json; nothing here knows a model by name.

#include <QString>

#include <optional>
#include <vector>

namespace qm::capture {

// How a model adjusts the preview and still indexes its group gives.
enum class IndexRule {
    None,
    Minimum,   // the still at the larger of the two pictures (the smaller index)
    MinusOne,  // the still one index below the group's (a larger picture)
    Preview5,  // the preview always at index 5
    Preview6,  // the preview always at index 6
};

// One entry of the resolution list offered for a model.
struct InterpolatedSize {
    enum class Mode { Replace, Before, Top };
    Mode mode = Mode::Replace;
    int index = 0;  // device resolution index the entry replaces or precedes
    int width = 0;
    int height = 0;
};

struct CameraModel {
    QString name;
    QString vendorId;   // 4 lower-case hex digits
    QString productId;  // 4 lower-case hex digits
    int group = 1;
    bool laser = false;
    IndexRule indexRule = IndexRule::None;
    bool stillResize = false;  // stills are resized to 5900 x 4400 before use
    bool keyBox = false;       // the stand's key is a separate HID box (default ids)
    int keyPollMs = 0;         // extension-unit key polling period; 0: no key on the camera
    std::vector<InterpolatedSize> interpolated;
};

class CameraModelTable {
public:
    // Reads the table; false with `error` set when the file is missing or malformed
    // (the table then stays empty and every camera gets the unknown-vendor group).
    bool Load(const QString& path, QString* error = nullptr);
    bool LoadFromJson(const QByteArray& json, QString* error = nullptr);

    // The model of a camera. A vendor not in the table gets the unknown-vendor group
    // (1) with no traits; an unlisted product of a listed vendor gets group 0.
    CameraModel Lookup(const QString& vendorId, const QString& productId) const;

    const std::vector<CameraModel>& Models() const { return m_models; }

private:
    std::vector<CameraModel> m_models;
    int m_unknownVendorGroup = 1;
};

// The table of the installed program (resource/camera/models.json), loaded once.
const CameraModelTable& InstalledCameraModels();

// The USB ids in a device's display name: the four hex digits after "vid_" and after
// "pid_" (each up to the next "&"), lower-cased. Empty texts when absent.
struct UsbIds {
    QString vendorId;
    QString productId;
};
UsbIds ParseUsbIds(const QString& displayName);

// True for the built-in virtual camera's ids.
bool IsVirtualCamera(const UsbIds& ids);
// The virtual camera acts as a laser model when QUILLMERE_CAMERA_LASER=1.
bool VirtualCameraLaserRequested();

// ---- Group traits -------------------------------------------------------------------

// Stills of these groups come from the device's still stream; all others take the
// next preview frame.
bool StillFromDevice(int group);

// The focus pulse: at which frame numbers automatic focus is switched on and locked.
struct FocusPulse {
    int autoOnFrame = 0;  // 0: none
    int lockFrame = 0;    // 0: none
};
FocusPulse FocusPulseOf(int group);

struct StreamIndexes {
    int preview = 0;
    int still = 0;
};
// The preview and still indexes of a model group with its index rule, for the
// ResolutionIndex setting (negative counts as 0), kept inside the device's
// `resolutionCount` sizes (when positive).
StreamIndexes ComputeStreamIndexes(int group, IndexRule rule, int resolutionIndex, int resolutionCount);

// The stream format: 2 (Motion-JPEG), or for group 1 format 1 when the device offers
// it (bit 0 of the subtype) with a size wider than 4100 pixels.
int ChooseStreamFormat(int group, int subtypeBits, const std::vector<int>& format1Widths);

// The resolution list of a model: the device sizes with the model's interpolated
// entries applied. Each entry names the device size it streams at.
struct ResolutionEntry {
    QString label;    // "4608 x 3456"
    int deviceIndex;  // the device resolution used
    int width;        // the size the still is delivered at
    int height;
};
std::vector<ResolutionEntry> ResolutionList(const CameraModel& model, const std::vector<std::pair<int, int>>& deviceSizes);

}  // namespace qm::capture
