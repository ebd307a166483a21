/*
 * Applies the buffer policy before the application object exists, then runs it.
 */
#include "app/ui/velloras_app.h"
#include "core/base/memory_policy.h"

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    qm::CVelloraApp app(argc, argv);
    return app.InitInstance();
}
