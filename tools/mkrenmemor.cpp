// Writes the delivered settings file RENMEMOR.MEM from its text source.
//   mkrenmemor data/RENMEMOR.txt OUT/RENMEMOR.MEM
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/settings.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkrenmemor SOURCE.txt OUTPUT.MEM\n";
        // Exit status 2 marks wrong usage; read, parse and write failures all return 1.
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "mkrenmemor: cannot read " << argv[1] << "\n";
        return 1;
    }
    // Reads the whole source as raw bytes, so line endings reach the parser unchanged.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> errors;
    auto vars = qdx::parseDeliveredSettings(text, errors);
    for (const auto& e : errors) std::cerr << argv[1] << ": " << e << "\n";
    // All parse errors are printed first, and if any occurred the output file is never written.
    if (!errors.empty()) return 1;
    if (!qdx::writeMemFile(argv[2], vars)) {
        std::cerr << "mkrenmemor: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
