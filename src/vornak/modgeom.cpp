// Module box and port geometry.
#include "vornak/modgeom.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "mod/mod.h"

namespace {

bool oneOf(int32_t v, std::initializer_list<int32_t> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Windows-style rectangle (left, top) to (right, bottom), right and bottom exclusive.
QRect ltrb(int32_t l, int32_t t, int32_t r, int32_t b) {
    // ltrb(9, 9, 22, 22) becomes QRect(9, 9, 13, 13).
    return QRect(l, t, r - l, b - t);
}

// The box families whose ports are placed by their own rules.
enum class Family {
    Adder,    // the narrow adders, multipliers and "/" (16-pixel port pitch)
    Narrow40, // the 40-pixel-high boxes
    Strip,    // 16-pixel-high boxes: lamps, meters, Comment, MIDI outputs except Note
    Other,
};

// Only group 0 boxes have a family. Every other group falls to the default placement in the port
// functions.
Family familyOf(const TBoxKind& k) {
    if (k.group != 0) return Family::Other;
    if (oneOf(k.type, {0, 6, 9, 14, 116, 118, 1, 3, 10, 12, 2, 11, 100, 102, 4, 13, 101, 5}))
        return Family::Adder;
    if (oneOf(k.type, {7, 8, 69, 70, 147, 167, 168, 73, 115, 117, 193, 74, 75, 103, 121, 122, 123}))
        return Family::Narrow40;
    if (oneOf(k.type, {151, 152, 153, 154, 155, 156, 157, 159, 181, 182, 199}))
        return Family::Strip;
    return Family::Other;
}

int32_t maxPorts(const TBoxKind& k) {
    return std::max(k.inputs, k.outputs);
}

// The height of the 72-wide boxes (Audio In/Out, switches): 56, or n x 16 + 24.
int32_t tallHeight(const TBoxKind& k) {
    const int32_t n = maxPorts(k);
    // Three ports give 3 * 16 + 24 = 72; two or fewer keep 56.
    return n > 2 ? n * 16 + 24 : 56;
}

TBoxGeom box(int32_t w, int32_t h, QRect name, QRect icon, int32_t offset) {
    TBoxGeom g;
    g.width = w;
    g.height = h;
    g.name = name;
    g.icon = icon;
    g.textOffset = offset;
    return g;
}

// For a type it does not list, it returns a default TBoxGeom with a null name. boxGeometry takes
// that as the sign to use defaultBox.
TBoxGeom basicBox(const TBoxKind& k) {
    const int32_t t = k.type;
    if (oneOf(t, {0, 6, 9, 14, 116, 118}))
        return box(32, 48, ltrb(9, 9, 22, 22), ltrb(9, 31, 22, 44), 6);
    if (oneOf(t, {1, 3, 10, 12})) return box(32, 64, ltrb(9, 17, 22, 30), ltrb(9, 47, 22, 60), 6);
    if (oneOf(t, {2, 11, 100, 102}))
        return box(32, 80, ltrb(9, 25, 22, 38), ltrb(9, 63, 22, 76), 6);
    if (oneOf(t, {4, 13, 101})) return box(32, 112, ltrb(9, 41, 22, 54), ltrb(9, 95, 22, 108), 6);
    if (t == 5) return box(32, 144, ltrb(9, 57, 22, 70), ltrb(9, 124, 22, 137), 6);
    if (oneOf(t, {7, 8, 69, 70, 147, 167, 168}))
        return box(32, 40, ltrb(9, 5, 22, 18), ltrb(9, 23, 22, 36), 6);
    if (oneOf(t, {73, 115, 117, 193}))
        return box(40, 40, ltrb(9, 5, 30, 18), ltrb(13, 23, 26, 36), 10);
    if (oneOf(t, {74, 75, 103, 121, 122, 123}))
        return box(48, 40, ltrb(17, 23, 43, 36), ltrb(3, 23, 16, 36), 12);
    if (oneOf(t, {82, 83, 85, 113, 114})) {
        // Name and icon sit on the bottom row, from 17 to 4 pixels above the box's lower edge.
        const int32_t low = tallHeight(k);
        return box(72, low, ltrb(16, low - 17, 67, low - 4), ltrb(2, low - 17, 15, low - 4), 25);
    }
    if (t == 151) return box(64, 16, ltrb(6, 1, 56, 14), QRect(), 24);
    if (oneOf(t, {152, 153, 154, 155, 156, 157, 159, 181, 182, 199}))
        return box(88, 16, ltrb(9, 1, 59, 14), ltrb(71, 1, 84, 14), 24);
    if (t == 158) return box(88, 40, ltrb(19, 14, 59, 27), ltrb(71, 14, 84, 27), 20);
    return {};
}

TBoxGeom defaultBox(const TBoxKind& k) {
    // At least two port rows are allowed for. Four ports give a height of 4 * 16 + 24 = 88, with
    // the name at QRect(16, 71, 67, 13).
    const int32_t low = std::max(maxPorts(k), 2) * 16 + 24;
    return box(88, low, ltrb(16, low - 17, 83, low - 4), ltrb(2, low - 17, 15, low - 4), 33);
}

} // namespace

int32_t snapToGrid(int32_t v, int32_t g) {
    // Adds half a step, then floors. 6 gives floor(8 / 4) * 4 = 8, 5 gives 4, and -6 gives
    // floor(-4 / 4) * 4 = -4.
    return g * static_cast<int32_t>(std::floor((v + g / 2.0) / g));
}

QPoint snapToGrid(QPoint p) {
    return {snapToGrid(p.x()), snapToGrid(p.y())};
}

TBoxKind boxKindOf(const KSModul& m) {
    return {m.group, m.type, m.inCount(), m.outCount()};
}

TBoxGeom boxGeometry(const TBoxKind& k) {
    switch (k.group) {
    case 0: {
        const TBoxGeom g = basicBox(k);
        // A null name from basicBox means the type has no entry of its own.
        return g.name.isNull() ? defaultBox(k) : g;
    }
    case 1:
        if (k.type == 0) return box(64, 16, ltrb(4, 1, 54, 14), QRect(), 24);
        if (k.type == 1 || k.type == 17) return box(72, 16, ltrb(12, 1, 62, 14), QRect(), 24);
        if (k.type == 24) return box(88, 16, ltrb(28, 1, 78, 14), ltrb(11, 1, 24, 14), 24);
        return box(88, 16, ltrb(28, 1, 78, 14), ltrb(3, 1, 16, 14), 24);
    case 5:
        return box(32, 24, ltrb(3, 5, 23, 18), QRect(), 9);
    case 6:
        return box(32, 24, ltrb(8, 5, 28, 18), QRect(), 9);
    case 7: {
        const int32_t low = tallHeight(k);
        return box(72, low, ltrb(9, low - 17, 62, low - 4), QRect(), 25);
    }
    default:
        return defaultBox(k);
    }
}

QRect inPortRect(const TBoxKind& k, const TBoxGeom&, int32_t i, bool labelled) {
    const int32_t n = maxPorts(k);
    int32_t y;
    switch (familyOf(k)) {
    case Family::Adder:
        y = 16 * i;
        break;
    case Family::Narrow40:
        y = 4;
        break;
    case Family::Strip:
        y = 0;
        break;
    default:
        if (k.group == 6 || k.group == 3)
            y = 4;
        else
            y = n < 2 ? 12 : 8 * (n - k.inputs) + 16 * i + 4;
        break;
    }
    // Input strips always start at the box's left edge.
    return QRect(0, y, labelled ? kLabelledPortWidth : kPortWidth, kPortHeight);
}

QRect outPortRect(const TBoxKind& k, const TBoxGeom& box, int32_t i, bool labelled) {
    const int32_t n = maxPorts(k);
    int32_t y;
    const Family f = familyOf(k);
    if (f == Family::Adder)
        y = 8 * k.inputs - 8;
    else if (f == Family::Narrow40 || k.group == 5)
        y = 4;
    else if (k.group == 1)
        y = 0;
    else
        y = n <= 1 ? 12 : 8 * (n - k.outputs) + 16 * i + 4;
    const int32_t w = labelled ? kLabelledPortWidth : kPortWidth;
    // Output strips are right-aligned, so their right edge is the box's right edge.
    return QRect(box.width - w, y, w, kPortHeight);
}

QPoint inAnchor(const QRect& strip) {
    return {strip.left(), strip.top() + kPortHeight / 2};
}

QPoint outAnchor(const QRect& strip) {
    // left + width is the exclusive right edge, one past the strip's last pixel.
    return {strip.left() + strip.width(), strip.top() + kPortHeight / 2};
}

bool wireHits(QPoint a, QPoint b, QPoint p, int32_t tolerance) {
    // Ordering the ends by x lets the span test and the interpolation assume a is the left end.
    if (a.x() > b.x()) std::swap(a, b);
    if (p.x() < a.x() || p.x() > b.x()) return false;
    // A vertical wire would divide by zero below, so the point is tested against its y span,
    // widened by the tolerance.
    if (a.x() == b.x())
        return p.y() >= std::min(a.y(), b.y()) - tolerance &&
               p.y() <= std::max(a.y(), b.y()) + tolerance;
    // For a = (0, 0), b = (10, 20) and p = (5, 14), the line is at y = 10. |14 - 10| = 4 is within
    // the tolerance of 6, so the wire is hit.
    const double y = a.y() + double(b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x());
    return std::abs(p.y() - y) <= tolerance;
}
