// What the 8-output port's property dialog offers, as data the dialog and its tests
// share: the buffer-size slider's positions and label, the input and driver-mode
// radio buttons, and the warning shown before the fast mode.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kAw8DialogTitle = "AudioWerk 8 Properties";

// The "Buffersize" slider: six positions, in frames.
constexpr int32_t kAw8BufferSizes[] = {128, 256, 512, 1024, 2048, 4096};
constexpr int32_t kAw8BufferPositions = sizeof kAw8BufferSizes / sizeof kAw8BufferSizes[0];

// A radio button and the stored value it stands for.
struct TAw8Choice {
    const char* text;
    int32_t value;
};
// "Inputs": the value of "AWInAnalog".
constexpr TAw8Choice kAw8Inputs[] = {{"Analog", 1}, {"Digital", 0}};
// "Driver Mode": the value of "AWMode" (any value but 0 is Safe).
constexpr TAw8Choice kAw8Modes[] = {{"Fast", 0}, {"Safe", 1}};

// Choosing Fast asks first (OK/Cancel); Cancel keeps Safe.
constexpr const char* kAw8FastCaution =
    "Caution! The Fast mode uses the interrupt of the Audiowerk8.\n"
    "If the same interrupt is used by another PCI card, the system can hangup.\n"
    "Please save all open files before trying Fast mode!";
constexpr const char* kAw8FastCautionCaption = "AudioWerk 8";

// The slider's label for a buffer length: its duration at 44100 Hz as "%.1f ms".
std::string aw8BufferLabel(int32_t frames);
// The slider position for a buffer length: the size nearest to it (the smaller one
// of two as near).
int32_t aw8BufferPosition(int32_t frames);
