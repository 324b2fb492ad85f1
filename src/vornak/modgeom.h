// Geometry of module boxes and their ports in a structure window (pixels, relative
// to the box's top left corner). Rectangles are right- and bottom-exclusive: the
// name rectangle (16, low - 17) to (83, low - 4) is QRect(16, low - 17, 67, 13).
#pragma once

#include <cstdint>

#include <QPoint>
#include <QRect>

class KSModul;
class KInPort;
class KOutPort;

constexpr int32_t kGridStep = 4;
constexpr int32_t kPortHeight = 16;
constexpr int32_t kPortWidth = 10;         // a port without a label
constexpr int32_t kLabelledPortWidth = 26; // a port with a label
constexpr int32_t kWireTolerance = 6;

// The nearest multiple of the grid step; a value exactly half way goes to the higher
// multiple (for both signs).
int32_t snapToGrid(int32_t v, int32_t step = kGridStep);
QPoint snapToGrid(QPoint p);

struct TBoxGeom {
    int32_t width = 88;
    int32_t height = 56;
    QRect name; // where the name is written
    QRect icon; // the state icon; empty when the box shows none
    int32_t textOffset = 33;
};

// What the geometry depends on.
struct TBoxKind {
    int32_t group = 0;
    int32_t type = 0;
    int32_t inputs = 0;
    int32_t outputs = 0;
};
TBoxKind boxKindOf(const KSModul& module);

TBoxGeom boxGeometry(const TBoxKind& kind);
// The strip of input or output port i (relative to the box); `labelled` picks its width.
QRect inPortRect(const TBoxKind& kind, const TBoxGeom& box, int32_t i, bool labelled);
QRect outPortRect(const TBoxKind& kind, const TBoxGeom& box, int32_t i, bool labelled);
// Where wires attach: the middle of the strip's outer edge.
QPoint inAnchor(const QRect& strip);
QPoint outAnchor(const QRect& strip);
// Whether a point lies within the tolerance of the straight line from a to b
// (measured vertically at the point's x, inside the x span of the line).
bool wireHits(QPoint a, QPoint b, QPoint p, int32_t tolerance = kWireTolerance);
