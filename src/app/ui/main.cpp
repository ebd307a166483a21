#include "app/ui/velloras_app.h"

int main(int argc, char** argv) {
    qm::CVelloraApp app(argc, argv);
    return app.InitInstance();
}
