#include "imaging/scene/gui_support.h"

#include <cstdlib>
#include <mutex>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

namespace qm::scene {

namespace {

// Registering the font files directly makes the pages independent of fontconfig's
// aliases; a missing file is not fatal (fontconfig still knows the families).
void registerPageFonts() {
    const char* files[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    };
    for (const char* file : files)
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

}  // namespace

bool ensureGuiApplication() {
    static std::mutex mutex;
    static bool fontsRegistered = false;
    std::lock_guard lock(mutex);
    if (!QCoreApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "qm-scene";
        static char* argv[] = {name, nullptr};
        // Lives for the rest of the process, like an application object in main().
        new QGuiApplication(argc, argv);
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    if (!fontsRegistered) {
        registerPageFonts();
        fontsRegistered = true;
    }
    return true;
}

}  // namespace qm::scene
