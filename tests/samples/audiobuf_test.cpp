/*
 * Checks TAudioBuf: its default format, how float values are stored as 8- or 16-bit integers and
 * read back, clipping, wrapping of frame indices, the channel -1 mean, writes into the margins,
 * and the serialized record, both its round trip and its exact bytes, plus refusal of malformed
 * records. Every buffer is set up with setFormat and then allocate before values pass through
 * setValue and value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/inout.h"
#include "samples/audiobuf.h"
#include "sampletest.h"

TEST(AudioBuf, DefaultsAndIntegerScale) {
    TAudioBuf fresh;
    EXPECT_EQ(fresh.channels(), 2);
    EXPECT_EQ(fresh.rate(), 44100);
    EXPECT_EQ(fresh.bits(), 32);
    EXPECT_TRUE(fresh.isFloat());
    EXPECT_FALSE(fresh.hasData());
    // With nothing allocated a read still answers, with 0.
    EXPECT_EQ(fresh.value(3, 0), 0.0f);

    // Written value -> stored integer (value / scale, truncated toward zero) -> read.
    const struct {
        int bits;
        float written;
        int stored;
    } cases[] = {
        {8, 0.5f, 63},     {8, -0.5f, -63},     {8, 1.0f, 126},    {8, -7.0f, -127},
        {16, 0.5f, 16383}, {16, -0.25f, -8191}, {16, 2.0f, 32766}, {16, -1.0f, -32767},
        {16, 1e-5f, 0},    {16, -1e-5f, 0},
    };
    // The table shows the clip bounds: values are held to -1 .. 32767/32768 before scaling, so 2.0
    // becomes 32767/32768 x 32767 = 32766.00003, truncated to 32766; 1.0 at 8 bits becomes
    // 126.996, truncated to 126; and -7.0 clips to -1, giving -127.
    for (const auto& c : cases) {
        TAudioBuf b;
        b.setFormat(1, 8000, c.bits, false, false);
        b.allocate(4);
        b.setValue(1, 0, c.written);
        // Reading divides the stored integer by this full scale, so the expected float is stored /
        // 127 or stored / 32767.
        const double full = c.bits == 8 ? 127.0 : 32767.0;
        EXPECT_FLOAT_EQ(b.value(1, 0), float(c.stored / full)) << c.bits << " " << c.written;
    }

    // A value read from a 16-bit integer is written back as the same integer, so that
    // loading and saving a sample does not wear it down step by step (all but full
    // scale, 1.0, which the clip to 32767/32768 takes one step down).
    TAudioBuf all;
    all.setFormat(1, 8000, 16, false, false);
    all.allocate(1);
    // Covers every 16-bit value except -32768 and 32767; ASSERT stops at the first value that
    // drifts instead of reporting thousands.
    for (int n = -32767; n <= 32766; ++n) {
        all.setValue(0, 0, float(n / 32767.0));
        // With one channel and one frame, the raw integer storage holds just this value, at index
        // 0.
        ASSERT_EQ(static_cast<const int16_t*>(all.data())[0], n);
    }

    // The 32-bit float format clips to the same bounds as the integer path, so 3.0 reads
    // 32767/32768 and -3.0 reads -1.
    TAudioBuf f;
    f.setFormat(1, 8000, 32, true, false);
    f.allocate(2);
    f.setValue(0, 0, 3.0f);
    f.setValue(1, 0, -3.0f);
    EXPECT_EQ(f.value(0, 0), 32767.0f / 32768.0f);
    EXPECT_EQ(f.value(1, 0), -1.0f);
}

TEST(AudioBuf, IndexWrapChannelMeanAndMargins) {
    for (bool interleaved : {false, true}) {
        TAudioBuf b;
        // The last argument gives two frames of margin on each side of the ten allocated frames.
        b.setFormat(2, 8000, 32, true, interleaved, 2);
        b.allocate(10);
        for (int i = 0; i < 10; ++i) {
            b.setValue(i, 0, i / 16.0f);
            b.setValue(i, 1, -i / 32.0f);
        }
        // Reads wrap modulo the frame count: -1 gives frame 9, 10 gives frame 0 (whose value is
        // 0), 25 gives frame 5 and -21 gives frame 9.
        EXPECT_EQ(b.value(-1, 0), 9 / 16.0f);
        EXPECT_EQ(b.value(10, 0), 0.0f);
        EXPECT_EQ(b.value(25, 1), -5 / 32.0f);
        EXPECT_EQ(b.value(-21, 1), -9 / 32.0f);
        // Channel -1 reads the mean of both channels, (0.25 - 0.125) / 2; written, it sets both.
        EXPECT_EQ(b.value(4, -1), (4 / 16.0f - 4 / 32.0f) / 2);
        b.setValue(3, -1, 0.75f);
        EXPECT_EQ(b.value(3, 0), 0.75f);
        EXPECT_EQ(b.value(3, 1), 0.75f);

        // Writes reach the margins and no further.
        const float* raw = b.floatData(interleaved ? 0 : 1);
        const int stride = interleaved ? 2 : 1;
        const int ch = interleaved ? 1 : 0;
        b.setValue(-2, 1, 0.25f);
        b.setValue(11, 1, 0.5f);
        b.setValue(-3, 1, 0.125f);
        b.setValue(12, 1, 0.125f);
        EXPECT_EQ(raw[-2 * stride + ch], 0.25f);
        EXPECT_EQ(raw[11 * stride + ch], 0.5f);
        EXPECT_EQ(raw[-1 * stride + ch], 0.0f);
        EXPECT_EQ(raw[10 * stride + ch], 0.0f);
    }
}

TEST(AudioBuf, SerializedFormRoundTrip) {
    for (int order : {int(TInOut::kLittleEndian), int(TInOut::kBigEndian)})
        for (int bits : {8, 16, 32}) {
            TAudioBuf b;
            b.setFormat(2, 22050, bits, bits == 32, false);
            b.allocate(5);
            for (int i = 0; i < 5; ++i) {
                b.setValue(i, 0, (i - 2) / 4.0f);
                b.setValue(i, 1, (2 - i) / 8.0f);
            }
            TMemInOut mem("m");
            mem.setByteOrder(order);
            b.write(mem);
            EXPECT_EQ(int64_t(mem.size()), b.serializedSize());
            // Six int32 make the 24-byte header, followed by one value per channel and frame: at
            // 16 bits that is 24 + 2 x 5 x 2 = 44.
            EXPECT_EQ(b.serializedSize(), 24 + 2 * 5 * ((bits + 7) / 8));

            TMemInOut in(mem.data(), mem.size(), "m");
            in.setByteOrder(order);
            TAudioBuf r;
            // 1000 bounds the bytes the record may take (at most 64 here); msgEmpty is the message
            // raised on a bad record.
            r.read(in, 1000, msgEmpty);
            EXPECT_EQ(r.frames(), 5);
            EXPECT_EQ(r.channels(), 2);
            EXPECT_EQ(r.rate(), 22050);
            EXPECT_EQ(r.bits(), bits);
            EXPECT_EQ(r.isFloat(), bits == 32);
            for (int i = 0; i < 5; ++i)
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ(r.value(i, c), b.value(i, c)) << bits << " " << i << " " << c;
        }

    // The layout itself: six int32, then the values of channel 0, then of channel 1.
    TAudioBuf b;
    b.setFormat(2, 1000, 16, false, false);
    b.allocate(1);
    b.setValue(0, 0, 0.5f);
    b.setValue(0, 1, -0.5f);
    TMemInOut mem("m");
    mem.setByteOrder(TInOut::kBigEndian);
    b.write(mem);
    TBytes expected;
    expected.big = true;
    // Header fields in order are frames, channels, rate, interleaved, bits and float; then 0.5 x
    // 32767 = 16383.5, truncated to 16383, followed by its negative.
    expected.u32(1).u32(2).u32(1000).u32(0).u32(16).u32(0).u16(16383).u16(uint16_t(-16383));
    EXPECT_EQ(std::vector<uint8_t>(mem.data(), mem.data() + mem.size()), expected.b);
}

TEST(AudioBuf, HostileSerializedFormsAreRefused) {
    TParamStr corrupt("bad record");
    const struct {
        const char* what;
        std::vector<int32_t> head;
        int64_t limit;
    } cases[] = {
        {"more data than the record holds", {1000000, 2, 44100, 0, 16, 0}, 4000},
        {"negative frames", {-1, 1, 44100, 0, 16, 0}, 4000},
        {"no channels", {4, 0, 44100, 0, 16, 0}, 4000},
        {"24 bits", {4, 1, 44100, 0, 24, 0}, 4000},
        {"float of 16 bits", {4, 1, 44100, 0, 16, 1}, 4000},
        {"interleaved flag 7", {4, 1, 44100, 7, 16, 0}, 4000},
        {"data cut short", {4, 1, 44100, 0, 16, 0}, 4000},
    };
    for (const auto& c : cases) {
        TMemInOut mem("m");
        mem.writeInt32s(c.head.data(), 6);
        // Each record is six header int32 plus two bytes of data, so a header asking for 4 frames
        // at 16 bits (8 bytes) is cut short.
        mem.writeInt16(1); // one value only
        TMemInOut in(mem.data(), mem.size(), "m");
        TAudioBuf b;
        // The caller's message is the one raised, and the buffer holds no data afterwards.
        EXPECT_EQ(raisedText([&] { b.read(in, c.limit, corrupt); }), "bad record") << c.what;
        EXPECT_FALSE(b.hasData()) << c.what;
    }
}
