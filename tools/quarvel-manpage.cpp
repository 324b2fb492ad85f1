// Writes a program's manual page from its --help text (a build step; not installed).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/cmdline.h"
#include "lib/manpage.h"

namespace {

const char kUsage[] = "usage: quarvel-manpage HELP.txt NAME SUMMARY VERSION OUT.1 [SEE-ALSO]...\n"
                      "writes the manual page of program NAME made from its --help text\n";

} // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // HELP.txt, NAME, SUMMARY, VERSION and OUT.1 are required; every argument after them is a SEE
    // ALSO entry.
    if (argc < 6) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream help;
    help << in.rdbuf();
    // The whole file is copied before the stream's state is tested, so an unopenable file ends
    // here with exit code 1.
    if (!in) {
        std::fprintf(stderr, "quarvel-manpage: cannot read %s\n", argv[1]);
        return 1;
    }
    TManPage page{argv[2], argv[3], argv[4], {}};
    for (int i = 6; i < argc; ++i)
        page.seeAlso.push_back(argv[i]);
    std::ofstream out(argv[5], std::ios::binary);
    out << manPageFromHelp(page, help.str());
    // Closed before the test so that a failure while flushing the page also shows in the stream
    // state.
    out.close();
    if (!out) {
        std::fprintf(stderr, "quarvel-manpage: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
