/*
 * Answers from the message and the view state alone and changes neither.
 */
#include "app/view/message_gate.h"

namespace qm {

bool MainWindowAccepts(AppMessage message, const ViewState& state) {
    switch (message) {
    case MsgTakePicture:
    case MsgStartRecording:
    case MsgStopRecording:
        return !state.browseFlag;
    case MsgStillFromDevice:
    case MsgZoomIn:
    case MsgZoomOut:
        return !state.browseFlag && state.viewMode != ViewRecording;
    // These three do not depend on the view, so they pass even while browsing or recording.
    case MsgOcrProgress:
    case MsgPreviousPage:
    case MsgNextPage:
        return true;
    default:
        return false;  // not addressed to the main window
    }
}

}  // namespace qm
