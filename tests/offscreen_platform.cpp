// Window tests run without a display: the offscreen platform is chosen before any
// test's main() creates its QApplication, including when CTest only lists the tests.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool kOffscreenChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return true;
}();
}
