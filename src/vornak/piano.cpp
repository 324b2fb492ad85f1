// Keyboard piano tables.
#include "vornak/piano.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "midi/midiio.h"

namespace {
// Scan codes in the order of their note offsets: the lower row from 0, the upper
// row from 12.
constexpr int32_t kLowerRow[] = {44, 31, 45, 32, 46, 47, 34, 48, 35,
                                 49, 36, 50, 51, 38, 52, 39, 53};
// The lower row has 17 codes and so gives offsets 0 to 16; the upper row has 20 and gives 12 to
// 31, so offsets 12 to 16 can be played from either row.
constexpr int32_t kUpperRow[] = {16, 3,  17, 4,  18, 19, 6,  20, 7,  21,
                                 8,  22, 23, 10, 24, 11, 25, 26, 13, 27};

// Pairs a Qt key code with the scan code the two row tables use; a plain key and its shifted
// character share one scan code and so reach the same offset.
struct KeyScan {
    int32_t key;
    int32_t scan;
};
// The keys of both rows on a US layout.
constexpr KeyScan kUsKeys[] = {
    {Qt::Key_Z, 44},
    {Qt::Key_S, 31},
    {Qt::Key_X, 45},
    {Qt::Key_D, 32},
    {Qt::Key_C, 46},
    {Qt::Key_V, 47},
    {Qt::Key_G, 34},
    {Qt::Key_B, 48},
    {Qt::Key_H, 35},
    {Qt::Key_N, 49},
    {Qt::Key_J, 36},
    {Qt::Key_M, 50},
    {Qt::Key_Comma, 51},
    {Qt::Key_L, 38},
    {Qt::Key_Period, 52},
    {Qt::Key_Semicolon, 39},
    {Qt::Key_Slash, 53},
    {Qt::Key_Q, 16},
    {Qt::Key_2, 3},
    {Qt::Key_W, 17},
    {Qt::Key_3, 4},
    {Qt::Key_E, 18},
    {Qt::Key_R, 19},
    {Qt::Key_5, 6},
    {Qt::Key_T, 20},
    {Qt::Key_6, 7},
    {Qt::Key_Y, 21},
    {Qt::Key_7, 8},
    {Qt::Key_U, 22},
    {Qt::Key_I, 23},
    {Qt::Key_9, 10},
    {Qt::Key_O, 24},
    {Qt::Key_0, 11},
    {Qt::Key_P, 25},
    {Qt::Key_BracketLeft, 26},
    {Qt::Key_Equal, 13},
    {Qt::Key_BracketRight, 27},
    // Shifted characters of the same keys.
    {Qt::Key_Less, 51},
    {Qt::Key_Greater, 52},
    {Qt::Key_Colon, 39},
    {Qt::Key_Question, 53},
    {Qt::Key_At, 3},
    {Qt::Key_NumberSign, 4},
    {Qt::Key_Percent, 6},
    {Qt::Key_AsciiCircum, 7},
    {Qt::Key_Ampersand, 8},
    {Qt::Key_ParenLeft, 10},
    {Qt::Key_ParenRight, 11},
    {Qt::Key_BraceLeft, 26},
    {Qt::Key_Plus, 13},
    {Qt::Key_BraceRight, 27},
};
} // namespace

// The lower row is searched first, then the upper row. For example, 31 sits at index 1 of the
// lower row and gives offset 1, while 16 sits at index 0 of the upper row and gives 12. Neither
// table holds 0, so the 0 from usScanCodeOfKey also ends at -1.
int32_t pianoOffset(int32_t scanCode) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kLowerRow)); ++i)
        if (kLowerRow[i] == scanCode) return i;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kUpperRow)); ++i)
        if (kUpperRow[i] == scanCode) return 12 + i;
    return -1;
}

// A negative offset and Control without Shift both give -1. For example, offset 5 gives 53 plain,
// 77 with Shift and 29 with Shift and Control.
int32_t pianoNote(int32_t offset, bool shift, bool control) {
    if (offset < 0 || (control && !shift)) return -1;
    if (shift && control) return offset + 24;
    return offset + (shift ? 72 : 48);
}

// A linear search in which the first matching entry wins.
int32_t usScanCodeOfKey(int32_t qtKey) {
    for (const KeyScan& k : kUsKeys)
        if (k.key == qtKey) return k.scan;
    return 0;
}

// --- The piano of the main window --------------------------------------------------------

class TPiano::TKeyFilter final : public QObject {
  public:
    explicit TKeyFilter(TPiano& piano) : m_piano(piano) {}
    // The filter sits on the whole application, so it sees key events of every object. Only
    // presses and releases aimed at the client or a widget inside it reach the piano, and a true
    // result from key() keeps the event from its target and its shortcuts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget& client = m_piano.m_client;
        if (!widget || (widget != &client && !client.isAncestorOf(widget))) return false;
        return m_piano.key(*static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
    }

  private:
    TPiano& m_piano;
};

TPiano::TPiano(TMidiInOut& midi, QWidget& client)
    : m_midi(midi), m_client(client), m_filter(std::make_unique<TKeyFilter>(*this)) {
    // Filtering at the application is what lets a key reach the piano before the focused widget
    // handles it; the destructor removes the filter again before m_filter is destroyed.
    qApp->installEventFilter(m_filter.get());
}

TPiano::~TPiano() {
    qApp->removeEventFilter(m_filter.get());
}

void TPiano::setInstrument(KInstr* instrument) {
    m_instrument = instrument;
    // The MIDI port gets the same instrument; with null, key() plays nothing.
    m_midi.setSelectedInstrument(instrument);
}

bool TPiano::key(const QKeyEvent& event, bool down) {
    const int qtKey = event.key();
    if (qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control) return false;
    // Repeats are swallowed, so a held key sounds one note and the repeats reach no shortcut.
    if (event.isAutoRepeat()) return true;
    // X11 reports evdev key codes: the scan code plus 8.
    int32_t scan =
        event.nativeScanCode() > 8 ? static_cast<int32_t>(event.nativeScanCode()) - 8 : 0;
    // A native code that is not on the piano (0 where none is reported) falls back to the US table
    // by Qt key.
    if (pianoOffset(scan) < 0) scan = usScanCodeOfKey(qtKey);
    const int32_t offset = pianoOffset(scan);
    if (offset < 0) return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int32_t note = pianoNote(offset, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    // A false result hands the key back to normal processing, for example Control alone for its
    // shortcut.
    if (note < 0 || !m_instrument) return false;
    if (down) {
        // The scan code here always comes from the row tables, so it stays below 128. A second
        // press of a held key is swallowed without a new note.
        if (m_heldNotes[scan] > 0) return true;
        m_heldNotes[scan] = note + 1;
        // The note goes through the hand-over lane of the user-interface thread; the
        // engine applies it at the start of its next block.
        m_midi.playNote(note, 80);
    } else {
        if (m_heldNotes[scan] == 0) return true;
        // The release ends the note stored at the press, not one worked out again. For example,
        // offset 0 pressed with Shift stores 73; a release after Shift went up still ends note 72.
        const int32_t held = m_heldNotes[scan] - 1;
        m_heldNotes[scan] = 0;
        m_midi.playNote(held, 0);
    }
    return true;
}
