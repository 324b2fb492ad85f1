// The manual page writer: each layout of a help text becomes the roff a reader's man
// shows as the same text (tests/tools/manpage.sh compares the real programs' pages
// with their --help as rendered).
#include <string>

#include <gtest/gtest.h>

#include "lib/manpage.h"

namespace {

// A case gives a help text and a roff fragment that must appear verbatim in the page; what labels
// a failure.
struct TCase {
    const char* what;
    const char* help;
    const char* roff; // must appear in the page as it stands
};

const TCase kCases[] = {
    {"synopsis forms: continuations joined, optional groups kept on one line",
     "usage: prog IN [--seconds N]\n"
     "            [--set P=V]... -o OUT\n"
     "       prog --list\n",
     ".SH SYNOPSIS\n"
     "\\fBprog\\fR IN [\\-\\-seconds\\ N] [\\-\\-set\\ P=V]... \\-o OUT\n"
     ".br\n"
     "\\fBprog\\fR \\-\\-list\n"},
    {"text before any heading is the description", "usage: prog\n\nDoes it.\nWell.\n",
     ".SH DESCRIPTION\n.PP\nDoes it.\nWell.\n"},
    {"characters roff would take as its own",
     "usage: prog\n\nA back\\slash and a-dash\n.mdl files\n'quoted' first\n",
     "A back\\eslash and a\\-dash\n\\&.mdl files\n\\&'quoted' first\n"},
    {"options with their arguments and continued descriptions",
     "usage: prog\n\nOptions:\n  -o OUT.wav    the file\n                to write\n  --help        "
     "this\n",
     ".SH OPTIONS\n"
     ".TP\n\\fB\\-o\\fR \\fIOUT.wav\\fR\nthe file\nto write\n"
     ".TP\n\\fB\\-\\-help\\fR\nthis\n"},
    {"indented lines that are not options keep their lines and inner indent",
     "usage: prog\n\nExit status:\n  0  done\n  2  a wrong command line or\n     a bad value\n",
     ".SH EXIT STATUS\n.PP\n.RS 4\n.nf\n0  done\n2  a wrong command line or\n   a bad "
     "value\n.fi\n.RE\n"},
    {"a line ending in a colon that is not a short phrase stays text",
     "usage: prog\n\nFiles that fail, e.g. a.wav:\n",
     ".SH DESCRIPTION\n.PP\nFiles that fail, e.g. a.wav:\n"},
};

} // namespace

// Searching for fragments instead of comparing whole pages lets each case ignore the header, the
// name and the other sections.
TEST(ManPage, EachHelpLayoutBecomesItsRoff) {
    // The name, the one-line description, the version and an empty see-also list.
    const TManPage page{"prog", "do a thing", "1.2", {}};
    for (const TCase& c : kCases) {
        const std::string roff = manPageFromHelp(page, c.help);
        EXPECT_NE(roff.find(c.roff), std::string::npos) << c.what << "\n--- expected to find:\n"
                                                        << c.roff << "--- in:\n"
                                                        << roff;
    }
}

// The name is upper-cased in .TH and the version goes into the footer. Each dash, even one in the
// description, is escaped as \-. Each see-also entry becomes a bold name(1), with the entries
// separated by commas.
TEST(ManPage, HeaderNameAndSeeAlso) {
    const TManPage page{"my-prog", "plays - loudly", "0.1", {"other", "third"}};
    const std::string roff = manPageFromHelp(page, "usage: my-prog\n");
    EXPECT_EQ(roff.rfind(".TH MY-PROG 1 \"\" \"Quarvel 0.1\" \"Quarvel Manual\"\n", 0), 0u) << roff;
    EXPECT_NE(roff.find(".SH NAME\nmy\\-prog \\- plays \\- loudly\n"), std::string::npos) << roff;
    EXPECT_NE(roff.find(".SH SEE ALSO\n\\fBother\\fR(1),\n\\fBthird\\fR(1)\n"), std::string::npos)
        << roff;
}
