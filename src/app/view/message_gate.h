#pragma once

#include "core/base/app_message.h"
#include "controls/host/view_state.h"

namespace qm {

// Whether the main window acts on `message` in the current state. Hardware-key
// messages are ignored while the preview is shown (browse flag); those that would
// change the camera are also ignored during video recording. The check runs when the
// message is processed, not when it was posted.
bool MainWindowAccepts(AppMessage message, const ViewState& state);

}  // namespace qm
