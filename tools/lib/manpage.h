// Turns a program's --help text into its manual page (roff, man macros), so that the
// page and the text the program prints cannot drift apart: the build makes each page
// from the built program's own --help output.
//
// The help text is read by its layout, as every program here writes it:
//   - a synopsis first: "usage: PROG ..." and further forms on lines that start with
//     blanks and PROG; other indented lines there continue the form before;
//   - then blocks parted by blank lines: plain lines are paragraphs; a line alone of
//     the form "Heading:" (a capital, letters and blanks, a colon) opens a section;
//     indented lines starting with "-" are options ("  --name ARG   what it does",
//     the description continuing on deeper indented lines); other indented lines are
//     kept as they are (examples, tables).
#pragma once

#include <string>
#include <vector>

struct TManPage {
    std::string name;                 // the program's name, as in the synopsis
    std::string summary;              // one line for the NAME section
    std::string version;              // shown in the page's footer
    std::vector<std::string> seeAlso; // other pages of section 1
};

// The page in roff for `help`, the program's --help text.
std::string manPageFromHelp(const TManPage& page, const std::string& help);
