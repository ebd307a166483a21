#include "imaging/qm/extension_units.h"

#include <mutex>
#include <vector>

namespace qm::detail {
namespace {

// Only models listed here are ever sent extension-unit requests: a request to an
// unknown unit of another camera could change a setting of its own. The model table
// of the capture code registers its models (qmRegisterExtensionUnit); the makers'
// usual layout is unit 2 with the laser at selector 11 and the key at selector 12.
std::vector<ExtensionUnitControls>& table()
{
    static std::vector<ExtensionUnitControls> entries;
    return entries;
}

std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

std::optional<ExtensionUnitControls> findExtensionUnit(uint16_t vendorId, uint16_t productId)
{
    std::lock_guard lock(tableMutex());
    for (const auto& e : table())
        if (e.vendorId == vendorId && e.productId == productId)
            return e;
    return std::nullopt;
}

void registerExtensionUnit(const ExtensionUnitControls& entry)
{
    std::lock_guard lock(tableMutex());
    for (auto& e : table())
        if (e.vendorId == entry.vendorId && e.productId == entry.productId) {
            e = entry;
            return;
        }
    table().push_back(entry);
}

}  // namespace qm::detail
