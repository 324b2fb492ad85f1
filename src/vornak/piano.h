// The computer keyboard as a note source, by key position (keyboard scan codes of
// the US layout: Z S X D C ... play from offset 0, Q 2 W 3 E ... from offset 12).
#pragma once

#include <cstdint>

// The note offset of a scan code, or -1 for a key that plays nothing.
int32_t pianoOffset(int32_t scanCode);
// The note for an offset and the held modifiers: offset + 48 plain, + 72 with Shift,
// + 24 with Shift and Control; -1 with Control alone.
int32_t pianoNote(int32_t offset, bool shift, bool control);
// The scan code of a key of the US layout (Qt key code), for platforms that report
// no scan codes; 0 when the key has none on the piano.
int32_t usScanCodeOfKey(int32_t qtKey);
