#pragma once

#include <QEvent>

namespace qm {

// The application's window messages. Each is a Qt event whose type is the message
// number itself; wParam and lParam travel in AppMessageEvent. "Posted" means
// QCoreApplication::postEvent, "sent" from the UI thread means sendEvent, and "sent"
// from a worker means a blocking queued call on the UI thread.
enum AppMessage : int {
    MsgOcrProgress = 1025,         // OCR helper: lParam = percent
    MsgScrollOffset = 1124,        // vertical skinned scroll bar: wParam = offset in pixels
    MsgDeviceChange = 2000,        // device library: wParam index, lParam 1 arrival / 2 removal
    MsgOtherDeviceChange = 2003,   // another device kind: not handled
    MsgCaptureInsertBefore = 2024, // outside capture requests, capture modes 0, 1, 2
    MsgCaptureReplace = 2025,
    MsgCaptureInsertAfter = 2026,
    MsgRowDeleteClicked = 2027,    // page-list control to its owner
    MsgRowClicked = 2028,
    MsgRowCheckClicked = 2029,
    MsgStillInsertBefore = 2030,   // still handover, capture modes 0..3
    MsgStillReplace = 2031,
    MsgStillInsertAfter = 2032,
    MsgStillAppend = 2033,
    MsgRowDoubleClicked = 2034,
    MsgRowPressed = 2035,
    MsgRowContextMenu = 2036,
    MsgTakePicture = 2037,         // hardware key / page turn: press the scan button
    MsgProcessingPreviewStill = 2038,
    MsgRestartPreview = 2039,
    MsgStillFromDevice = 2040,
    MsgStartRecording = 2041,
    MsgStopRecording = 2042,
    MsgZoomIn = 2043,
    MsgZoomOut = 2044,
    MsgImageMergeStill = 2045,
    MsgStopFolderImport = 2046,
    MsgOcrFileProduced = 10013,
    MsgViewClicked = 11028,
    MsgViewSelectFrame = 11029,
    MsgViewDoubleClicked = 11030,
    MsgPreviousPage = 11031,
    MsgNextPage = 11032,
};

// The carrier of one application message.
class AppMessageEvent : public QEvent {
public:
    AppMessageEvent(AppMessage message, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), m_wParam(wParam), m_lParam(lParam) {}

    AppMessage message() const { return static_cast<AppMessage>(type()); }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

private:
    quintptr m_wParam;
    qintptr m_lParam;
};

}  // namespace qm
