// The computer keyboard as a note source, by key position (keyboard scan codes of
// the US layout: Z S X D C ... play from offset 0, Q 2 W 3 E ... from offset 12).
#pragma once

#include <cstdint>
#include <memory>

class KInstr;
class QKeyEvent;
class QWidget;
class TMidiInOut;

// The note offset of a scan code, or -1 for a key that plays nothing.
int32_t pianoOffset(int32_t scanCode);
// The note for an offset and the held modifiers: offset + 48 plain, + 72 with Shift,
// + 24 with Shift and Control; -1 with Control alone.
int32_t pianoNote(int32_t offset, bool shift, bool control);
// The scan code of a key of the US layout (Qt key code), for platforms that report
// no scan codes; 0 when the key has none on the piano.
int32_t usScanCodeOfKey(int32_t qtKey);

// TPiano: the computer keyboard as a note source while the main window's client (the
// area that holds the editing windows) or a window in it has the keyboard focus. Keys
// go to the piano before normal processing; Shift and Control only change the octave,
// and Control alone leaves the key to its shortcut. A held key plays one note; its
// release ends that note even when the modifiers changed meanwhile. Notes reach the
// instrument through the MIDI port's note input, only while there is a current
// instrument.
class TPiano {
  public:
    TPiano(TMidiInOut& midi, QWidget& client);
    ~TPiano();
    TPiano(const TPiano&) = delete;
    TPiano& operator=(const TPiano&) = delete;

    // The instrument the piano plays (the control box's current instrument).
    void setInstrument(KInstr* instrument);
    KInstr* instrument() const { return m_instrument; }
    // Handles a key; true when it played (or released) a note.
    bool key(const QKeyEvent& event, bool down);

  private:
    class TKeyFilter;
    TMidiInOut& m_midi;
    QWidget& m_client;
    std::unique_ptr<TKeyFilter> m_filter;
    KInstr* m_instrument = nullptr;
    int32_t m_heldNotes[128] = {}; // per scan code: the sounding note + 1
};
