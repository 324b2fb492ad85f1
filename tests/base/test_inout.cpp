/*
 * Exercises the TMemInOut memory stream through its TInOut interface. Values are written in a
 * chosen byte order, the raw bytes are compared with expectations built by hand, and seek(0)
 * rewinds so the same values can be read back. Single-element reads raise TError at the end of the
 * data, while array reads return how many whole elements fitted. Texts are stored as a 4-byte
 * length followed by their bytes. setByteOrder must be called before the writes it should affect,
 * and seek moves the one position that both reads and writes use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/inout.h"

namespace {

// Copies the contents from offset 0 up to size(), so embedded zero bytes still take part in the
// comparison.
std::string bytesOf(const TMemInOut& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The expected stream bytes of the 1-, 2-, 4- and 8-byte pattern 0x01 0x02 ... in the
// given order, written out by hand rather than by the swapping code.
std::string pattern(int size, int order) {
    std::string s;
    // Ascending bytes 1..size are the little-endian layout, and big-endian is the same run
    // reversed; for example, size 4 gives 01 02 03 04 or 04 03 02 01.
    for (int i = 1; i <= size; ++i)
        s += char(i);
    if (order == TInOut::kBigEndian) std::reverse(s.begin(), s.end());
    return s;
}

} // namespace

TEST(TInOut, ElementsAreStoredInTheStreamsOrder) {
    // 0x0201 etc. hold the bytes 01 02 ... in little-endian memory (the machine order).
    const int16_t i16 = 0x0201;
    const int32_t i32 = 0x04030201;
    float f32;
    double f64;
    const uint8_t raw8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // memcpy gives the float and double their exact bit patterns, and the later memcmp compares
    // bits, so the checks do not depend on how these patterns behave as floating-point numbers.
    std::memcpy(&f32, raw8, 4);
    std::memcpy(&f64, raw8, 8);
    for (int order : {TInOut::kLittleEndian, TInOut::kBigEndian}) {
        TMemInOut s;
        s.setByteOrder(order);
        s.writeInt16(i16);
        s.writeInt32(i32);
        s.writeFloat(f32);
        s.writeDouble(f64);
        s.writeByte(0x7f);
        // The expected stream is 2+4+4+8+1 = 19 bytes, with each element laid out on its own in
        // the chosen order and no padding between elements.
        EXPECT_EQ(bytesOf(s), pattern(2, order) + pattern(4, order) + pattern(4, order) +
                                  pattern(8, order) + "\x7f")
            << "order " << order;

        s.seek(0);
        EXPECT_EQ(s.readInt16(), i16);
        EXPECT_EQ(s.readInt32(), i32);
        const float gotF = s.readFloat();
        EXPECT_EQ(std::memcmp(&gotF, &f32, 4), 0);
        const double gotD = s.readDouble();
        EXPECT_EQ(std::memcmp(&gotD, &f64, 8), 0);
        EXPECT_EQ(s.readByte(), 0x7f);
    }
}

TEST(TInOut, DoubleReadInTheOtherOrderIsByteReversed) {
    const double value = 1234.5678;
    TMemInOut s;
    s.setByteOrder(TInOut::kBigEndian);
    s.writeDouble(value);
    s.seek(0);
    EXPECT_EQ(s.readDouble(), value);

    // Reversing the eight bytes by hand gives what a reader in the opposite order must see, so
    // reading the big-endian data as little-endian has to yield exactly these bits.
    uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    std::reverse(bytes, bytes + 8);
    double reversed;
    std::memcpy(&reversed, bytes, 8);
    s.seek(0);
    s.setByteOrder(TInOut::kLittleEndian);
    const double got = s.readDouble();
    EXPECT_EQ(std::memcmp(&got, &reversed, 8), 0);
}

TEST(TInOut, LongArraysRoundTripInBothOrders) {
    // Longer than the internal swapping block, so the block boundaries are crossed.
    std::vector<int16_t> shorts(5001);
    std::vector<int32_t> ints(3001);
    std::vector<double> doubles(1201);
    // The conversion to int16_t keeps only the low 16 bits, so the larger products wrap into
    // negative values; the int32 values likewise wrap modulo 2^32.
    for (size_t i = 0; i < shorts.size(); ++i)
        shorts[i] = int16_t(i * 37 - 20000);
    for (size_t i = 0; i < ints.size(); ++i)
        ints[i] = int32_t(i * 2654435761u);
    for (size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = double(i) / 7.0 - 50.0;
    for (int order : {TInOut::kLittleEndian, TInOut::kBigEndian}) {
        TMemInOut s;
        s.setByteOrder(order);
        s.writeInt16s(shorts.data(), int(shorts.size()));
        s.writeInt32s(ints.data(), int(ints.size()));
        s.writeDoubles(doubles.data(), int(doubles.size()));
        // Spot-check the layout of one element by hand.
        const uint16_t e = uint16_t(shorts[4000]);
        const uint8_t hi = uint8_t(e >> 8), lo = uint8_t(e & 0xff);
        EXPECT_EQ(s.data()[8000], order == TInOut::kBigEndian ? hi : lo);
        EXPECT_EQ(s.data()[8001], order == TInOut::kBigEndian ? lo : hi);

        s.seek(0);
        std::vector<int16_t> s2(shorts.size());
        std::vector<int32_t> i2(ints.size());
        std::vector<double> d2(doubles.size());
        // Each array read returns the number of whole elements it read, which matches the request
        // here because the same counts were written.
        EXPECT_EQ(s.readInt16s(s2.data(), int(s2.size())), int(s2.size()));
        EXPECT_EQ(s.readInt32s(i2.data(), int(i2.size())), int(i2.size()));
        EXPECT_EQ(s.readDoubles(d2.data(), int(d2.size())), int(d2.size()));
        EXPECT_EQ(s2, shorts);
        EXPECT_EQ(i2, ints);
        EXPECT_EQ(d2, doubles);
    }
}

TEST(TInOut, ReadsCountWholeElementsAndSingleReadsRaiseAtTheEnd) {
    TMemInOut s(TStr("mem"));
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    s.writeBytes(seven, 7);
    s.seek(0);
    int16_t shorts[4] = {};
    // Seven bytes hold three whole int16s (6 bytes) and one whole int32 (4 bytes); a partial
    // element at the end is not counted.
    EXPECT_EQ(s.readInt16s(shorts, 4), 3);
    s.seek(0);
    int32_t ints[2] = {};
    EXPECT_EQ(s.readInt32s(ints, 2), 1);
    // A negative count reads nothing and returns 0.
    EXPECT_EQ(s.readInt32s(ints, -1), 0);

    // From offset 5 only two bytes remain, fewer than an int32 needs, so the single read raises,
    // and the message names the stream as given to the constructor.
    s.seek(5);
    EXPECT_THROW(s.readInt32(), TError);
    EXPECT_EQ(currentError().expand(), "Error while reading file mem.");
}

TEST(TInOut, TextIsLengthThenBytes) {
    TMemInOut s;
    s.setByteOrder(TInOut::kBigEndian);
    s.writeStr("Piano");
    s.writeStr("");
    // The length 5 comes in big-endian form, followed by the five characters; the empty text is a
    // zero length with no bytes, giving 4+5+4 = 13 bytes.
    EXPECT_EQ(bytesOf(s), std::string("\0\0\0\x05Piano\0\0\0\0", 13));
    s.seek(0);
    EXPECT_EQ(s.readStr(), "Piano");
    EXPECT_EQ(s.readStr(), "");
}

TEST(TInOut, BadTextsRaiseAndLongTextsKeepTheStreamInStep) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The length prefixes are laid out little-endian. The cases are a negative length, a length
    // longer than the data, a length beyond any allowed text, and fewer than the four bytes a
    // length needs.
    const Case bad[] = {
        {"negative length", std::string("\xff\xff\xff\xff", 4)},
        {"cut short", std::string("\x0a\0\0\0abc", 7)},
        {"huge length", std::string("\xff\xff\xff\x7f"
                                    "abc",
                                    7)},
        {"length cut short", std::string("\x01\0", 2)},
    };
    for (const Case& c : bad) {
        TMemInOut s(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(s.readStr(), TError) << c.what;
    }

    // A text longer than kMaxText is written in full but read back cut to kMaxText characters. The
    // int32 after it still reads as 77, so the reader skips the surplus bytes instead of leaving
    // the position inside the text.
    const std::string longText(TInOut::kMaxText + 2345, 'x');
    TMemInOut s;
    s.writeStr(TStr(longText.c_str()));
    s.writeInt32(77);
    s.seek(0);
    EXPECT_EQ(s.readStr().length(), TInOut::kMaxText);
    EXPECT_EQ(s.readInt32(), 77);
}

// writePoint stores x then y, and writeRect stores left, top, right then bottom, each as an int32,
// so the six values read back as one plain int32 array in that order.
TEST(TInOut, PointAndRectangleOrder) {
    TMemInOut s;
    s.writePoint(1, -2);
    s.writeRect(10, 20, 30, 40);
    s.seek(0);
    int32_t v[6];
    ASSERT_EQ(s.readInt32s(v, 6), 6);
    EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{1, -2, 10, 20, 30, 40}));
    s.seek(0);
    int32_t x, y, l, t, r, b;
    s.readPoint(x, y);
    s.readRect(l, t, r, b);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(r, 30);
    EXPECT_EQ(b, 40);
    // All 24 bytes have been consumed, so another point read runs past the end.
    EXPECT_THROW(s.readPoint(x, y), TError);
}

TEST(TMemInOut, WritingPastTheEndPadsWithZeros) {
    TMemInOut s;
    // Seeking beyond the end and writing fills the gap with zero bytes, while a later write inside
    // the data overwrites in place and leaves the size unchanged.
    s.seek(3);
    s.writeByte(9);
    EXPECT_EQ(bytesOf(s), std::string("\0\0\0\x09", 4));
    s.seek(1);
    s.writeByte(5);
    EXPECT_EQ(bytesOf(s), std::string("\0\x05\0\x09", 4));
}
