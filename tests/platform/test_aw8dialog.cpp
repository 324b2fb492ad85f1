// The 8-output port's dialog values: the slider's sizes and labels, the radio
// buttons, the fast-mode warning, and the stored values the port starts from.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/tempfolder.h"
#include "pc/audio/aw8.h"
#include "pc/audio/aw8dialog.h"

namespace {

TEST(Aw8Dialog, SliderPositionsSizesAndLabels) {
    const struct {
        int32_t frames;
        const char* label;
    } positions[] = {{128, "2.9 ms"},   {256, "5.8 ms"},   {512, "11.6 ms"},
                     {1024, "23.2 ms"}, {2048, "46.4 ms"}, {4096, "92.9 ms"}};
    ASSERT_EQ(kAw8BufferPositions, 6);
    for (int32_t i = 0; i < kAw8BufferPositions; ++i) {
        EXPECT_EQ(kAw8BufferSizes[i], positions[i].frames) << "position " << i;
        EXPECT_EQ(aw8BufferLabel(kAw8BufferSizes[i]), positions[i].label) << "position " << i;
        EXPECT_EQ(aw8BufferPosition(kAw8BufferSizes[i]), i);
        EXPECT_LE(kAw8BufferSizes[i], TAudioWerk::kMaxBufferLength);
    }
    // Lengths the slider does not offer (a stored one, a server's period) show nearest.
    const struct {
        int32_t frames;
        int32_t position;
    } between[] = {{16, 0}, {192, 0}, {193, 1}, {300, 1}, {4410, 5}, {3072, 4}, {3073, 5}};
    for (const auto& c : between)
        EXPECT_EQ(aw8BufferPosition(c.frames), c.position) << c.frames << " frames";
    EXPECT_EQ(aw8BufferLabel(4410), "100.0 ms");
}

TEST(Aw8Dialog, RadioButtonsAndTheFastModeWarning) {
    EXPECT_STREQ(kAw8DialogTitle, "AudioWerk 8 Properties");
    EXPECT_STREQ(kAw8Inputs[0].text, "Analog");
    EXPECT_EQ(kAw8Inputs[0].value, 1);
    EXPECT_STREQ(kAw8Inputs[1].text, "Digital");
    EXPECT_EQ(kAw8Inputs[1].value, 0);
    EXPECT_STREQ(kAw8Modes[0].text, "Fast");
    EXPECT_EQ(kAw8Modes[0].value, 0);
    EXPECT_STREQ(kAw8Modes[1].text, "Safe");
    EXPECT_NE(kAw8Modes[1].value, 0);
    EXPECT_STREQ(kAw8FastCautionCaption, "AudioWerk 8");
    EXPECT_STREQ(kAw8FastCaution,
                 "Caution! The Fast mode uses the interrupt of the Audiowerk8.\nIf the same "
                 "interrupt is used by another PCI card, the system can hangup.\nPlease save all "
                 "open files before trying Fast mode!");
}

// The port's values as stored, and as the dialog then shows them.
TEST(Aw8Dialog, StoredValuesThePortStartsFrom) {
    TTempFolder folder;
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    const struct {
        int32_t bufSize, inAnalog, mode;
        int32_t length, position;
        bool analog;
        int32_t startMode;
    } cases[] = {
        {8000, 1, 1, 4410, 5, true, 1}, // clamped to 100 ms
        {1024, 0, 1, 1024, 3, false, 1},
        {2048, 1, 0, 256, 1, true, 1}, // Fast never comes back: Safe, 256 frames
        {128, 1, 7, 128, 0, true, 7},  // any mode but 0 is Safe, kept as stored
    };
    for (const auto& c : cases) {
        TSettings::close();
        TSettings::writeNumber("AWBufSize", c.bufSize);
        TSettings::writeNumber("AWInAnalog", c.inAnalog);
        TSettings::writeNumber("AWMode", c.mode);
        {
            TAudioWerk port(nullptr);
            EXPECT_EQ(port.bufferLength(), c.length) << c.bufSize;
            EXPECT_EQ(aw8BufferPosition(port.bufferLength()), c.position) << c.bufSize;
            EXPECT_EQ(port.inputAnalog(), c.analog) << c.bufSize;
            EXPECT_EQ(port.driverMode(), c.startMode) << c.bufSize;
        }
        // Written back as the port held them.
        EXPECT_EQ(TSettings::readNumber("AWBufSize", -1), c.length);
        EXPECT_EQ(TSettings::readNumber("AWMode", -1), c.startMode);
    }
    TSettings::close();
}

} // namespace
