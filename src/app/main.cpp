#include "app/velmora.h"

#include <csignal>

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with its reason ("File too large"), which the
    // writers report and survive, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    VELMORA app(argc, argv);
    return app.run();
}
