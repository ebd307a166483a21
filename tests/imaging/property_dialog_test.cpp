// The camera property dialog drives the camera's own controls.
#include "fake_video_system.h"
#include "imaging/qm/device_manager.h"
#include "imaging/qm/ui/camera_property_dialog.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

using namespace qmtest;

// Gives a fake camera three V4L2 controls, opens the property dialog on it, moves the widgets and
// reads the values back from the fake. The device manager is a shared instance, so the fake has to
// be installed before the device is created and is replaced again at the end.
TEST(CameraPropertyDialog, ShowsEveryControlAndSetsTheCamera)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Widgets need a QApplication first. It keeps references to argc and argv, so both live as
    // long as it does.
    QApplication app(argc, argv);

    auto fake = std::make_shared<FakeVideoSystem>();
    FakeCamera camera;
    camera.node = {"/dev/video0", 0x1b3f, 0x2247, "Book Stand S800", ""};
    camera.formats = {{V4L2_PIX_FMT_MJPEG, {{640, 480}}}};
    // The type decides the widget looked up below: slider for integer, combo box for menu, check
    // box for boolean.
    camera.controls = {
        {V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0}},
        {V4L2_CID_POWER_LINE_FREQUENCY, {V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1, 1}},
        {V4L2_CID_FOCUS_AUTO, {V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1, 1}},
    };
    fake->addCamera(camera);
    qm::detail::DeviceManager::instance().reset(fake, {});
    const QMDEVICE dev = qmCreateDevice(QM_DEVICE_VIDEO, 0);
    ASSERT_NE(dev, 0);
    {
        // The inner scope destroys the dialog before its device is released.
        CameraPropertyDialog dialog(dev);
        auto* brightness = qobject_cast<QSlider*>(dialog.controlWidget(V4L2_CID_BRIGHTNESS));
        auto* focusAuto = qobject_cast<QCheckBox*>(dialog.controlWidget(V4L2_CID_FOCUS_AUTO));
        auto* mains = qobject_cast<QComboBox*>(dialog.controlWidget(V4L2_CID_POWER_LINE_FREQUENCY));
        ASSERT_TRUE(brightness && focusAuto && mains);
        EXPECT_EQ(brightness->minimum(), -64);
        EXPECT_EQ(brightness->maximum(), 64);
        EXPECT_TRUE(focusAuto->isChecked());
        // The menu runs from 0 to 2, both included, which makes three entries.
        EXPECT_EQ(mains->count(), 3);
        EXPECT_EQ(mains->currentData().toInt(), 1);

        brightness->setValue(20);
        focusAuto->setChecked(false);
        mains->setCurrentIndex(2);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex(), so the test
        // sends it itself.
        emit mains->activated(2);
        EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_BRIGHTNESS), 20);
        EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_FOCUS_AUTO), 0);
        EXPECT_EQ(fake->controlValue("/dev/video0", V4L2_CID_POWER_LINE_FREQUENCY), 2);
    }
    qmReleaseDevice(dev);
    qm::detail::DeviceManager::instance().reset(std::make_shared<FakeVideoSystem>(), {});
}
