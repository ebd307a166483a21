/*
 * Gives the control tests an application object, picture files on disk, rendering into an image
 * and hand-made mouse events. Events go to the widget by direct, synchronous sends, so a state
 * change is visible as soon as the helper returns, without an event loop and without the widget
 * being shown.
 */
#include "control_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace qm::test {

void EnsureApplication() {
    if (QApplication::instance()) return;
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_controls";
    static char* argv[] = {name, nullptr};
    // Lives for the whole process, like the program's own application object.
    new QApplication(argc, argv);
}

namespace {

// Every test, fixture members included, finds the application object in place.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureApplication(); }
};

// The initialiser registers the environment before main runs; GoogleTest then owns it and calls
// SetUp ahead of the first test.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

QString PictureDir() {
    static QTemporaryDir dir;
    return dir.path();
}

QString SolidPicture(const QString& name, QSize size, const QColor& color) {
    const QString path = PictureDir() + "/" + name;
    // An existing file is returned as it is, whatever size and color say.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path);
    }
    return path;
}

QImage Render(QWidget* widget) {
    // Only what the widget itself paints: no window background under it.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor PixelAt(QWidget* widget, QPoint point) { return Render(widget).pixelColor(point); }

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

void MoveMouse(QWidget* widget, QPoint point) {
    // Reports the application's own record of held buttons, not a preceding PressLeft.
    sendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, QApplication::mouseButtons());
}

void LeaveWidget(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void PressLeft(QWidget* widget, QPoint point) {
    sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}

void ReleaseLeft(QWidget* widget, QPoint point) {
    // For a release, the last argument holds the buttons still down afterwards, hence none.
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

}  // namespace qm::test
