// Prints the module type catalogue as JSON on standard output.
#include <cstdio>

#include "lib/catalogprint.h"
#include "lib/cmdline.h"

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs("usage: quarvel-catalog\n"
                   "\n"
                   "Prints the module type catalogue as JSON on standard output: for each\n"
                   "module type its group and type number, its name and its ports.\n",
                   stdout);
        return 0;
    }
    // Any argument other than a help request is a wrong command line: exit code 2.
    if (argc > 1) {
        std::fputs("usage: quarvel-catalog\n", stderr);
        return 2;
    }
    // printCatalogJson's result becomes the process exit code.
    return printCatalogJson();
}
