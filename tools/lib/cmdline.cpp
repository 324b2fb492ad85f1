/*
 * Scans the arguments for a help flag and parses whole-string numbers within a range.
 */
#include "lib/cmdline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

bool parseNumber(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // end == text catches input with no digits; *end catches trailing text such as "3x".
    if (end == text || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    value = v;
    return true;
}
