#pragma once

namespace qm::scene {

// Text is drawn with QPainter and real fonts, which needs a QGuiApplication.
// A program with its own QGuiApplication/QApplication needs nothing more. A test,
// benchmark or tool without one calls this first, from main() or the main thread:
// it creates a process-wide QGuiApplication (on the "offscreen" platform when
// QT_QPA_PLATFORM is not set) and registers the page fonts.
// Returns false when only a plain QCoreApplication exists (text cannot be drawn then).
bool ensureGuiApplication();

}  // namespace qm::scene
