// Module box and port geometry, grid snapping and wire hit testing.
#include <gtest/gtest.h>

#include "vornak/modgeom.h"

namespace {

// One expected layout per box kind; the kind's last two values are its input and output counts, as
// the row comments show.
struct BoxCase {
    TBoxKind kind;
    int32_t width, height;
    QRect name, icon;
    int32_t textOffset;
};

// (left, top)-(right, bottom) as the tables give them.
QRect r(int l, int t, int rr, int b) {
    // QRect's right() is left + width - 1, so r(16, 55, 83, 68) has width 67 and right() 82: the
    // table's right and bottom are one past the last pixel.
    return QRect(l, t, rr - l, b - t);
}

TEST(BoxGeometry, SizesAndRectanglesByKind) {
    // Box height follows the port rows: the adders take 16 per input plus 16 (2 inputs: 48, 8
    // inputs: 144), while one input still gets two rows' height; an empty QRect means the kind has
    // no icon.
    const BoxCase cases[] = {
        {{0, 40, 3, 1}, 88, 72, r(16, 55, 83, 68), r(2, 55, 15, 68), 33}, // 3 in, 1 out
        {{0, 40, 1, 1}, 88, 56, r(16, 39, 83, 52), r(2, 39, 15, 52), 33}, // at least 2 rows
        {{0, 0, 2, 1}, 32, 48, r(9, 9, 22, 22), r(9, 31, 22, 44), 6},     // two-input adder
        {{0, 5, 8, 1}, 32, 144, r(9, 57, 22, 70), r(9, 124, 22, 137), 6}, // eight-input adder
        {{0, 73, 2, 1}, 40, 40, r(9, 5, 30, 18), r(13, 23, 26, 36), 10},
        {{0, 114, 4, 0}, 72, 88, r(16, 71, 67, 84), r(2, 71, 15, 84), 25}, // Audio Out, n = 4
        {{0, 113, 0, 2}, 72, 56, r(16, 39, 67, 52), r(2, 39, 15, 52), 25},
        {{0, 151, 0, 0}, 64, 16, r(6, 1, 56, 14), QRect(), 24},
        {{0, 158, 3, 0}, 88, 40, r(19, 14, 59, 27), r(71, 14, 84, 27), 20},
        {{1, 0, 0, 1}, 64, 16, r(4, 1, 54, 14), QRect(), 24},
        {{1, 1, 0, 1}, 72, 16, r(12, 1, 62, 14), QRect(), 24},
        {{1, 24, 0, 1}, 88, 16, r(28, 1, 78, 14), r(11, 1, 24, 14), 24},
        {{1, 7, 0, 1}, 88, 16, r(28, 1, 78, 14), r(3, 1, 16, 14), 24},
        {{5, 1, 0, 1}, 32, 24, r(3, 5, 23, 18), QRect(), 9},
        {{6, 1, 1, 0}, 32, 24, r(8, 5, 28, 18), QRect(), 9},
        {{7, 3, 5, 1}, 72, 104, r(9, 87, 62, 100), QRect(), 25},         // switch, n = 5
        {{4, 0, 1, 3}, 88, 72, r(16, 55, 83, 68), r(2, 55, 15, 68), 33}, // macro
    };
    for (const BoxCase& c : cases) {
        // Labels any failure with group.type, since all rows run in one test.
        SCOPED_TRACE(testing::Message() << c.kind.group << "." << c.kind.type);
        const TBoxGeom g = boxGeometry(c.kind);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.name, c.name);
        EXPECT_EQ(g.icon, c.icon);
        EXPECT_EQ(g.textOffset, c.textOffset);
    }
}

TEST(PortGeometry, VerticalPlacesAndWidths) {
    const TBoxKind basic{0, 40, 3, 1};
    const TBoxGeom g = boxGeometry(basic);
    // Ports sit on a 16-pixel pitch from 4 (tops 4, 20, 36); the last argument widens a rectangle
    // from 10 to 26 pixels.
    EXPECT_EQ(inPortRect(basic, g, 0, false), QRect(0, 4, 10, 16));
    EXPECT_EQ(inPortRect(basic, g, 1, true), QRect(0, 20, 26, 16));
    EXPECT_EQ(inPortRect(basic, g, 2, false).top(), 36);
    // Outputs are flush with the right edge, x = 88 - 26.
    EXPECT_EQ(outPortRect(basic, g, 0, true), QRect(88 - 26, 20, 26, 16));
    // Anchors lie on the box's outer edge at the port's vertical middle: 20 + 16 / 2 = 28.
    EXPECT_EQ(outAnchor(outPortRect(basic, g, 0, true)), QPoint(88, 28));
    EXPECT_EQ(inAnchor(inPortRect(basic, g, 1, true)), QPoint(0, 28));

    const TBoxKind adder{0, 1, 3, 1}; // 16-pixel pitch, output at 8 x inputs - 8
    const TBoxGeom ag = boxGeometry(adder);
    // Adder ports start at 0, so input 2 is at 2 x 16 = 32, and the output at 8 x 3 - 8 = 16.
    EXPECT_EQ(inPortRect(adder, ag, 2, false).top(), 32);
    EXPECT_EQ(outPortRect(adder, ag, 0, false).top(), 16);

    const TBoxKind one{0, 40, 1, 1}; // a single port sits at 12
    EXPECT_EQ(inPortRect(one, boxGeometry(one), 0, false).top(), 12);
    EXPECT_EQ(outPortRect(one, boxGeometry(one), 0, false).top(), 12);

    const TBoxKind fader{1, 1, 0, 1};
    // The fader's output is flush right in its 72-pixel box: 72 - 10 = 62, at the top.
    EXPECT_EQ(outPortRect(fader, boxGeometry(fader), 0, false), QRect(62, 0, 10, 16));
    const TBoxKind lamp{0, 152, 1, 0};
    EXPECT_EQ(inPortRect(lamp, boxGeometry(lamp), 0, false).top(), 0);
    const TBoxKind outTerminal{6, 1, 1, 0};
    EXPECT_EQ(inPortRect(outTerminal, boxGeometry(outTerminal), 0, false).top(), 4);
}

TEST(Grid, SnapsToTheNearestMultipleOfFourHalfWayUp) {
    // Ties round upward, so 2 goes to 4 but -2 to 0 and -6 to -4, while -3 and -7 round down to -4
    // and -8.
    const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {2, 4},   {3, 4},
                                         {5, 4},   {6, 8},   {-1, 0},  {-2, 0},
                                         {-3, -4}, {-6, -4}, {-7, -8}, {102, 104}};
    for (const auto& [v, snapped] : cases)
        EXPECT_EQ(snapToGrid(v), snapped) << v;
}

TEST(WireGeometry, HitWithinSixPixelsOfTheLine) {
    const QPoint a(0, 0), b(100, 50);
    // (50, 25) lies on the line; 6 pixels below it, the perpendicular distance is 6 x 100 /
    // sqrt(12500), about 5.4, which hits, and 7 below is about 6.3, which misses.
    EXPECT_TRUE(wireHits(a, b, {50, 25}));
    EXPECT_TRUE(wireHits(a, b, {50, 31}));
    EXPECT_FALSE(wireHits(a, b, {50, 32}));
    EXPECT_TRUE(wireHits(b, a, {50, 19}));              // either direction
    EXPECT_FALSE(wireHits(a, b, {101, 50}));            // beyond the ends
    EXPECT_TRUE(wireHits({10, 0}, {10, 40}, {10, 45})); // vertical
}

} // namespace
