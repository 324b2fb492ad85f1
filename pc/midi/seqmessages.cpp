/*
 * Converts between sequencer events and packed short messages, with the status in the low byte,
 * data1 in bits 8..15 and data2 in bits 16..23. Channel messages keep only the low four bits of
 * the channel. Pitch bend moves between a signed value around zero and the unsigned 14-bit range
 * around 8192. The clock, start, continue and stop messages carry no data bytes.
 */
#include "pc/midi/seqmessages.h"

#include <algorithm>

#include "midi/midiio.h"

namespace {

// The middle of the 14-bit pitch-bend range, 0x2000, meaning no bend.
constexpr int32_t kBendCentre = 8192;

} // namespace

int32_t seqEventToShort(const TSeqEvent& e, uint32_t (&messages)[2]) {
    // Only the low four bits are used, so channel 17 is sent on channel 1.
    const int32_t ch = e.channel & 0x0F;
    switch (e.kind) {
    case TSeqEvent::kNoteOff:
        messages[0] = TMidiInOut::packShort(0x80, ch, e.param, e.value);
        return 1;
    case TSeqEvent::kNoteOn:
        messages[0] = TMidiInOut::packShort(0x90, ch, e.param, e.value);
        return 1;
    case TSeqEvent::kKeyPressure:
        messages[0] = TMidiInOut::packShort(0xA0, ch, e.param, e.value);
        return 1;
    case TSeqEvent::kController:
        messages[0] = TMidiInOut::packShort(0xB0, ch, e.param, e.value);
        return 1;
    case TSeqEvent::kController14:
        if (e.param < 0 || e.param > 127) return 0;
        // Controllers 32 and above have no LSB partner and go out as one plain message.
        if (e.param >= 32) {
            messages[0] = TMidiInOut::packShort(0xB0, ch, e.param, e.value);
            return 1;
        }
        // Controllers 0 to 31 go out as two messages: the upper bits on the controller itself,
        // then the value on controller + 32. For example, param 7 with value 1000 sends 7 (1000 >>
        // 7) on controller 7, then 1000 as passed on controller 39.
        messages[0] = TMidiInOut::packShort(0xB0, ch, e.param, e.value >> 7);
        messages[1] = TMidiInOut::packShort(0xB0, ch, e.param + 32, e.value);
        return 2;
    case TSeqEvent::kProgram:
        // Program change and channel pressure have a single data byte, so the value goes in data1
        // and data2 is 0.
        messages[0] = TMidiInOut::packShort(0xC0, ch, e.value, 0);
        return 1;
    case TSeqEvent::kChannelPressure:
        messages[0] = TMidiInOut::packShort(0xD0, ch, e.value, 0);
        return 1;
    case TSeqEvent::kPitchBend: {
        // The bend is shifted into 0..16383 and clamped there. For example, -200 becomes 7992,
        // sent as data1 7992 and data2 62 (7992 >> 7); -9000 clamps to 0.
        const int32_t v = std::clamp(e.value + kBendCentre, 0, 2 * kBendCentre - 1);
        messages[0] = TMidiInOut::packShort(0xE0, ch, v, v >> 7);
        return 1;
    }
    case TSeqEvent::kClock:
        messages[0] = 0xF8;
        return 1;
    case TSeqEvent::kStart:
        messages[0] = 0xFA;
        return 1;
    case TSeqEvent::kContinue:
        messages[0] = 0xFB;
        return 1;
    case TSeqEvent::kStop:
        messages[0] = 0xFC;
        return 1;
    case TSeqEvent::kOther:
        break;
    }
    return 0;
}

bool shortToSeqEvent(uint32_t message, TSeqEvent& e) {
    const int32_t status = static_cast<int32_t>(message & 0xFF);
    // Data bytes are masked to seven bits, so a stray high bit in the packed message is dropped.
    const int32_t data1 = static_cast<int32_t>(message >> 8 & 0x7F);
    const int32_t data2 = static_cast<int32_t>(message >> 16 & 0x7F);
    e = TSeqEvent{};
    e.channel = static_cast<uint8_t>(status & 0x0F);
    e.param = data1;
    e.value = data2;
    switch (status & 0xF0) {
    case 0x80:
        e.kind = TSeqEvent::kNoteOff;
        return true;
    case 0x90:
        e.kind = TSeqEvent::kNoteOn;
        return true;
    case 0xA0:
        e.kind = TSeqEvent::kKeyPressure;
        return true;
    case 0xB0:
        e.kind = TSeqEvent::kController;
        return true;
    case 0xC0:
        e.kind = TSeqEvent::kProgram;
        e.param = 0;
        e.value = data1;
        return true;
    case 0xD0:
        e.kind = TSeqEvent::kChannelPressure;
        e.param = 0;
        e.value = data1;
        return true;
    case 0xE0:
        e.kind = TSeqEvent::kPitchBend;
        e.param = 0;
        // Rebuilt from its two 7-bit halves and recentred. For example, data1 56 and data2 62 give
        // 62 * 128 + 56 = 7992, and 7992 - 8192 = -200.
        e.value = (data2 << 7 | data1) - kBendCentre;
        return true;
    default:
        break;
    }
    // Statuses from 0xF0 up carry no channel, so the fields are cleared before the exact status
    // byte is matched.
    e.channel = 0;
    e.param = e.value = 0;
    switch (status) {
    case 0xF8:
        e.kind = TSeqEvent::kClock;
        return true;
    case 0xFA:
        e.kind = TSeqEvent::kStart;
        return true;
    case 0xFB:
        e.kind = TSeqEvent::kContinue;
        return true;
    case 0xFC:
        e.kind = TSeqEvent::kStop;
        return true;
    default:
        return false;
    }
}
