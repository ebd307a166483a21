// The application messages addressed to the main window.
#include "core/base/app_message.h"
#include "app/ui/main_window.h"
#include "app/view/message_gate.h"
#include "capture/ui/capture_panels.h"
#include "capture/ui/dlg_camera.h"
#include "imaging/log/qm_log.h"

namespace qm {

// Picks the application messages out of the Qt events and hands the accepted ones to
// HandleAppMessage, which passes them on to the camera, the scan panel or the page navigation.
// Custom Qt events start at QEvent::User, so the cast is tried only from there up. A refused
// message still returns true and goes no further, while other events take the normal QWidget path.
bool CVelloraDlg::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    if (type >= QEvent::User) {
        if (auto* message = dynamic_cast<AppMessageEvent*>(event)) {
            // The state is checked now, when the message is processed, not when posted.
            if (MainWindowAccepts(message->message(), m_state)) HandleAppMessage(*message);
            return true;
        }
    }
    return QWidget::event(event);
}

void CVelloraDlg::HandleAppMessage(const AppMessageEvent& message) {
    constexpr double kZoomStep = 1.2;
    switch (message.message()) {
    case MsgOcrProgress: {
        const long long percent = message.lParam();
        // Zero leaves the last progress text standing.
        if (percent == 0) return;
        const QByteArray text = QByteArray::number(percent);
        qmWriteInfo(2, "(%s) OCR percent:%s", "CVelloraDlg::OnMyMessage", text.constData());
        // At 99 the saving text replaces the number; 45 gives "45%".
        m_ocrProgressText = percent == 99 ? QStringLiteral("文件保存中...") : QString::asprintf("%lld%%", percent);
        break;
    }
    case MsgTakePicture: m_scanOperator->PressScanButton(); break;
    case MsgStillFromDevice: m_camera->TakeStillFromDevice(); break;
    case MsgStartRecording: m_scanOperator->StartRecording(); break;
    case MsgStopRecording: m_scanOperator->StopRecording(); break;
    case MsgZoomIn: m_camera->ZoomAtCursor(kZoomStep); break;
    // The reciprocal makes one step out undo one step in: 1.2 times 1/1.2 is 1.
    case MsgZoomOut: m_camera->ZoomAtCursor(1.0 / kZoomStep); break;
    case MsgPreviousPage: SelectNeighbourPage(-1); break;
    case MsgNextPage: SelectNeighbourPage(1); break;
    default: break;
    }
}

}  // namespace qm
