// mkdeliv DATA_DIR OUT_DIR: writes every delivered table described by the
// text sources in DATA_DIR into OUT_DIR.
#include <cstdio>
#include <exception>

#include "deliver.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdeliv DATA_DIR OUT_DIR\n");
        return 2;
    }
    try {
        auto files = qdx::deliv::writeDeliveries(argv[1], argv[2]);
        std::printf("mkdeliv: %zu delivered files in %s\n", files.size(), argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdeliv: %s\n", e.what());
        return 1;
    }
}
