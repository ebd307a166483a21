// Every control of an open camera, for the property dialog.
#pragma once

#include "imaging/qm/camera_source.h"
#include "imaging/qm/qm.h"

#include <vector>

namespace qm::detail {

// The controls of the device (empty for an unknown handle).
std::vector<ControlInfo> listDeviceControls(QMDEVICE device);
int setDeviceControl(QMDEVICE device, uint32_t id, int value);

}  // namespace qm::detail
