// Prints the module type catalogue as JSON on standard output.
#include <cstdio>

#include "lib/catalogprint.h"
#include "lib/cmdline.h"

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::puts("usage: quarvel-catalog\n"
                  "prints the module type catalogue as JSON on standard output");
        return 0;
    }
    if (argc > 1) {
        std::fputs("usage: quarvel-catalog\n", stderr);
        return 2;
    }
    return printCatalogJson();
}
