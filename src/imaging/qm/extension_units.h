// Where a camera model keeps its laser switch and its stand key: a UVC extension unit
// and the control selectors inside it, per USB vendor and product id.
#pragma once

#include <cstdint>
#include <optional>

namespace qm::detail {

struct ExtensionUnitControls {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t unitId = 0;
    uint8_t laserSelector = 0;  // 0: the model has no laser
    uint8_t keySelector = 0;    // 0: the model has no key on this unit
};

// The entry of a model, from the built-in table or one registered at run time.
std::optional<ExtensionUnitControls> findExtensionUnit(uint16_t vendorId, uint16_t productId);
void registerExtensionUnit(const ExtensionUnitControls& entry);

}  // namespace qm::detail
