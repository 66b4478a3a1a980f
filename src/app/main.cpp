#include "app/velmora.h"

int main(int argc, char* argv[]) {
    VELMORA app(argc, argv);
    return app.run();
}
