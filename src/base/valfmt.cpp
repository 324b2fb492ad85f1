#include "base/valfmt.h"

#include <cmath>

namespace {

// One row of a width table: from `above` (inclusive, in magnitude) this format.
struct TValueFormat {
    long double above;
    const char* format;
};

// The thresholds are compared in extended precision against the decimal constants,
// the value itself is formatted as a double.
TStr formatValue(double x, long double overflow, const TValueFormat* rows, int rowCount) {
    const long double v = x;
    if (v >= overflow) return TStr(">>");
    if (v <= -overflow) return TStr("<<");
    const long double magnitude = std::fabs(v);
    if (magnitude < rows[0].above) return TStr("0");
    // NaN passes every test above and takes the widest format ("nan").
    int row = rowCount - 1;
    while (row > 0 && magnitude < rows[row].above)
        --row;
    TStr text = TStr::format(rows[row].format, x);
    text.remove(' ');
    return text;
}

} // namespace

TStr formatValueShort(double x) {
    static const TValueFormat rows[] = {
        {0.001L, "%3.1g"}, {0.01L, "%3.2g"}, {0.1L, "%3.3g"}, {1.0L, "%3.4g"}};
    return formatValue(x, 9999.9L, rows, 4);
}

TStr formatValueLong(double x) {
    static const TValueFormat rows[] = {
        {0.0001L, "%3.1g"}, {0.001L, "%3.2g"}, {0.01L, "%3.3g"}, {0.1L, "%3.4g"}, {1.0L, "%3.5g"}};
    return formatValue(x, 99999.9L, rows, 5);
}
