// QUOLIDAX entry point: everything happens in the shell.
#include <cstdio>

int main() {
    std::puts("QUOLIDAX-14");
    return 0;
}
