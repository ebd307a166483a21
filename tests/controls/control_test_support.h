#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace qm::test {

// The application object of the control tests (created once, offscreen).
void EnsureApplication();

// A folder of solid-colour picture files that lives for the whole test run.
QString PictureDir();
// Writes (once) a solid picture of `size` and `color` into PictureDir and returns its path.
QString SolidPicture(const QString& name, QSize size, const QColor& color);

// What the widget paints, over transparency, in its own pixels.
QImage Render(QWidget* widget);
QColor PixelAt(QWidget* widget, QPoint point);

// Mouse input as the window system delivers it.
void MoveMouse(QWidget* widget, QPoint point);
void LeaveWidget(QWidget* widget);
void PressLeft(QWidget* widget, QPoint point);
void ReleaseLeft(QWidget* widget, QPoint point);

}  // namespace qm::test
