// The Insert menu: every module the structure editor inserts by command, with its
// submenu, label, command id and (group, type).
#include "vornak/insertmenu.h"

#include "vornak/cmdids.h"

#include <map>

#include <QMenu>

namespace {

// The table's order matters twice. It is the order of the items within each submenu, and a submenu
// is created where its first item appears, so a parent path such as "Oscillator" or "MIDI" has to
// appear before "Oscillator > Multistep" or "MIDI > MIDI Out". A null menu keeps an entry
// reachable through findInsertItem but out of the menu. An empty menu string places the item
// directly in the top menu. Two items may share the last two numbers, as Fader and Knob do, so
// only the id tells the items apart.
const TInsertItem kItems[] = {
    {"Panel", "Fader", 1600, 1, 1},
    {"Panel", "Knob", 1601, 1, 1},
    {"Panel", "Button", 1602, 1, 17},
    {"Panel", "Audio Switch 1", 1620, 7, 0},
    {"Panel", "Audio Switch 2", 1621, 7, 1},
    {"Panel", "Audio Switch 2x2", 1622, 7, 14},
    {"Panel", "Audio Switch 3", 1623, 7, 2},
    {"Panel", "Audio Switch 4", 1624, 7, 3},
    {"Panel", "Audio Switch 5", 1625, 7, 4},
    {"Panel", "Audio Switch 6", 1626, 7, 5},
    {"Panel", "Audio Switch 8", 1627, 7, 12},
    {"Panel", "Event Switch 1", 1640, 7, 6},
    {"Panel", "Event Switch 2", 1641, 7, 7},
    {"Panel", "Event Switch 3", 1642, 7, 8},
    {"Panel", "Event Switch 4", 1643, 7, 9},
    {"Panel", "Event Switch 5", 1644, 7, 10},
    {"Panel", "Event Switch 6", 1645, 7, 11},
    {"Panel", "Event Switch 8", 1646, 7, 13},
    {"Panel", "Comment", 1660, 0, 151},
    {"Panel", "Lamp", 1661, 0, 152},
    {"Panel", "Level Lamp", 1662, 0, 199},
    {"Panel", "Meter", 1663, 0, 155},
    {"Panel", "Level Meter", 1664, 0, 154},
    {"Panel", "Scope", 2840, 0, 165},
    {"MIDI", "Note Pitch", 1680, 1, 7},
    {"MIDI", "Pitchbend", 1681, 1, 10},
    {"MIDI", "Gate", 1700, 1, 6},
    {"MIDI", "Single Trig. Gate", 1701, 1, 3},
    {"MIDI", "Sel. Note Gate", 1702, 1, 8},
    {"MIDI", "On Velocity", 1710, 1, 4},
    {"MIDI", "Off Velocity", 1711, 1, 5},
    {"MIDI", "Controller", 1720, 1, 12},
    {"MIDI", "Ch. Aftertouch", 1730, 1, 11},
    {"MIDI", "Poly Aftertouch", 1731, 1, 9},
    {"MIDI", "Sel. Poly AT", 1732, 1, 13},
    {"MIDI", "Program Change", 1740, 1, 26},
    {"MIDI > MIDI Out", "Note Pitch/Gate", 1800, 0, 158},
    {"MIDI > MIDI Out", "Pitchbend", 1801, 0, 159},
    {"MIDI > MIDI Out", "Controller", 1802, 0, 156},
    {"MIDI > MIDI Out", "Ch. Aftertouch", 1803, 0, 182},
    {"MIDI > MIDI Out", "Sel. Poly AT", 1804, 0, 157},
    {"MIDI > MIDI Out", "Program Change", 1805, 0, 181},
    {"", "Constant", 1820, 1, 0},
    {"+, -, X, /", "Audio Invert", 1840, 0, 7},
    {"+, -, X, /", "Audio Add 2", 1841, 0, 0},
    {"+, -, X, /", "Audio Add 3", 1842, 0, 1},
    {"+, -, X, /", "Audio Add 4", 1843, 0, 2},
    {"+, -, X, /", "Audio Add 6", 1844, 0, 4},
    {"+, -, X, /", "Audio Add 8", 1845, 0, 5},
    {"+, -, X, /", "Event Invert", 1860, 0, 8},
    {"+, -, X, /", "Event Add 2", 1861, 0, 6},
    {"+, -, X, /", "Event Add 3", 1862, 0, 3},
    {"+, -, X, /", "Event Add 4", 1863, 0, 100},
    {"+, -, X, /", "Event Add 6", 1864, 0, 101},
    {"+, -, X, /", "Audio Mult 2", 1880, 0, 9},
    {"+, -, X, /", "Audio Mult 3", 1881, 0, 10},
    {"+, -, X, /", "Audio Mult 4", 1882, 0, 11},
    {"+, -, X, /", "Audio Mult 6", 1883, 0, 13},
    {"+, -, X, /", "Event Mult 2", 1900, 0, 14},
    {"+, -, X, /", "Event Mult 3", 1901, 0, 12},
    {"+, -, X, /", "Event Mult 4", 1902, 0, 102},
    {"+, -, X, /", "Audio 1/x", 1920, 0, 115},
    {"+, -, X, /", "Audio x/y", 1921, 0, 116},
    {"+, -, X, /", "Event 1/x", 1940, 0, 117},
    {"+, -, X, /", "Event x/y", 1941, 0, 118},
    {"Mixer", "Amp", 1960, 0, 87},
    {"Mixer", "Mixer 2", 1961, 0, 41},
    {"Mixer", "Mixer 3", 1962, 0, 48},
    {"Mixer", "Mixer 4", 1963, 0, 86},
    {"Mixer", "Mixer 5", 1964, 0, 160},
    {"Mixer", "Mixer 6", 1965, 0, 161},
    {"Mixer", "Mixer 8", 1966, 0, 162},
    {"Mixer", "Crossfade", 1987, 0, 78},
    {"Mixer", "Stereo Pan", 1988, 0, 98},
    {"Mixer", "Stereo Amp", 1989, 0, 163},
    {"Oscillator", "Sawtooth", 2000, 0, 88},
    {"Oscillator", "Saw FM", 2001, 0, 15},
    {"Oscillator", "Saw Sync", 2002, 0, 16},
    {"Oscillator", "Saw Pulse", 2003, 0, 89},
    {"Oscillator", "Bi-Saw", 2004, 0, 143},
    {"Oscillator", "Triangle", 2020, 0, 90},
    {"Oscillator", "Tri FM", 2021, 0, 17},
    {"Oscillator", "Tri Sync", 2022, 0, 91},
    {"Oscillator", "Tri/Par Symm", 2040, 0, 110},
    {"Oscillator", "Parabol", 2060, 0, 92},
    {"Oscillator", "Par FM", 2061, 0, 18},
    {"Oscillator", "Par Sync", 2062, 0, 93},
    {"Oscillator", "Par PWM", 2063, 0, 141},
    {"Oscillator", "Sine", 2080, 0, 140},
    {"Oscillator", "Sine FM", 2081, 0, 49},
    {"Oscillator", "Sine Sync", 2082, 0, 145},
    {"Oscillator", "Pulse", 2100, 0, 94},
    {"Oscillator", "Pulse FM", 2101, 0, 19},
    {"Oscillator", "Pulse Sync", 2102, 0, 20},
    {"Oscillator", "Pulse 1-ramp", 2103, 0, 21},
    {"Oscillator", "Pulse 2-ramp", 2104, 0, 22},
    {"Oscillator", "Bi-Pulse", 2105, 0, 142},
    {"Oscillator", "Impulse", 2120, 0, 126},
    {"Oscillator", "Impulse FM", 2121, 0, 127},
    {"Oscillator", "Impulse Sync", 2122, 0, 128},
    {"Oscillator", "Noise", 2160, 0, 24},
    {"Oscillator", "Random", 2161, 0, 25},
    {"Oscillator > Multistep", "4-Step", 2140, 0, 30},
    {"Oscillator > Multistep", "4-Ramp", 2141, 0, 104},
    {"Oscillator > Multistep", "5-Step", 2142, 0, 31},
    {"Oscillator > Multistep", "5-Ramp", 2143, 0, 105},
    {"Oscillator > Multistep", "6-Step", 2144, 0, 84},
    {"Oscillator > Multistep", "6-Ramp", 2145, 0, 106},
    {"Oscillator > Multistep", "8-Step", 2146, 0, 96},
    {"Oscillator > Multistep", "8-Ramp", 2147, 0, 107},
    {"Sequencer", "Start/Stop", 2260, 1, 19},
    {"Sequencer", "Sync Clock", 2261, 1, 21},
    {"Sequencer", "1/96 Clock", 2262, 1, 18},
    {"Sequencer", "Clock Oscillator", 2263, 0, 164},
    {"Sequencer", "6-Step", 2264, 0, 26},
    {"Sequencer", "8-Step", 2265, 0, 27},
    {"Sequencer", "12-Step", 2266, 0, 28},
    {"Sequencer", "16-Step", 2267, 0, 29},
    {"Sequencer", "Demux", 2268, 0, 197},
    {"LFO, Envelope", "LFO", 2280, 0, 190},
    {"LFO, Envelope", "Slow Random", 2281, 0, 194},
    {"LFO, Envelope", "H", 2300, 0, 32},
    {"LFO, Envelope", "HR", 2301, 0, 33},
    {"LFO, Envelope", "D", 2320, 0, 35},
    {"LFO, Envelope", "DR", 2321, 0, 36},
    {"LFO, Envelope", "DSR", 2322, 0, 37},
    {"LFO, Envelope", "DBDR", 2323, 0, 95},
    {"LFO, Envelope", "DBDSR", 2324, 0, 191},
    {"LFO, Envelope", "AD", 2340, 0, 132},
    {"LFO, Envelope", "AR", 2341, 0, 34},
    {"LFO, Envelope", "ADR", 2342, 0, 192},
    {"LFO, Envelope", "ADSR", 2343, 0, 38},
    {"LFO, Envelope", "ADBDR", 2344, 0, 39},
    {"LFO, Envelope", "ADBDSR", 2345, 0, 97},
    {"LFO, Envelope", "4-Ramp", 2360, 0, 183},
    {"LFO, Envelope", "5-Ramp", 2361, 0, 184},
    {"LFO, Envelope", "6-Ramp", 2362, 0, 185},
    {"Filter", "HP/LP 1-Pole", 2380, 0, 146},
    {"Filter", "HP/LP 1-Pole FM", 2381, 0, 40},
    {"Filter", "Multi 2-Pole", 2382, 0, 171},
    {"Filter", "Multi 2-Pole FM", 2383, 0, 42},
    {"Filter", "Multi/Notch 2-Pole", 2384, 0, 172},
    {"Filter", "Multi/Notch 2-Pole FM", 2385, 0, 47},
    {"Filter", "Multi/LP 4-Pole", 2386, 0, 137},
    {"Filter", "Multi/LP 4-Pole FM", 2387, 0, 43},
    {"Filter", "Multi/HP 4-Pole", 2388, 0, 144},
    {"Filter", "Multi/HP 4-Pole FM", 2389, 0, 111},
    {"Filter", "Peak EQ", 2400, 0, 175},
    {"Filter", "Peak EQ FM", 2401, 0, 44},
    {"Filter", "High Shelf EQ", 2402, 0, 176},
    {"Filter", "High Shelf EQ FM", 2403, 0, 45},
    {"Filter", "Low Shelf EQ", 2404, 0, 177},
    {"Filter", "Low Shelf EQ FM", 2405, 0, 46},
    {"Filter", "Differentiator", 2420, 0, 124},
    {"Filter", "Integrator", 2421, 0, 125},
    {"Delay", "Static Delay", 2440, 0, 79},
    {"Delay", "Modulation Delay", 2441, 0, 120},
    {"Delay", "Diffuser Delay", 2442, 0, 166},
    {"Shaper", "Shaper 1 BP", 2500, 0, 62},
    {"Shaper", "Shaper 2 BP", 2501, 0, 63},
    {"Shaper", "Shaper 3 BP", 2502, 0, 64},
    {"Shaper", "Shaper Parabolic", 2503, 0, 66},
    {"Shaper", "Shaper Cubic", 2504, 0, 67},
    {"Shaper", "Ctrl. Shaper 1 BP", 2520, 0, 51},
    {"Shaper", "Ctrl. Shaper 2 BP", 2521, 0, 52},
    {"Shaper", "Ctrl. Shaper 3 BP", 2522, 0, 65},
    {"Shaper", "Event Expon. (A)", 2540, 0, 74},
    {"Shaper", "Event Expon. (F)", 2541, 0, 121},
    {"Shaper", "Audio Expon. (A)", 2542, 0, 75},
    {"Shaper", "Audio Expon. (F)", 2543, 0, 103},
    {"Shaper", "Event Log (A)", 2560, 0, 122},
    {"Shaper", "Event Log (F)", 2561, 0, 123},
    {"Audio Modifier", "Saturator", 2580, 0, 61},
    {"Audio Modifier", "Clipper", 2581, 0, 57},
    {"Audio Modifier", "Mod. Clipper", 2582, 0, 58},
    {"Audio Modifier", "Rectifier", 2583, 0, 119},
    {"Audio Modifier", "Mirror 1 Level", 2584, 0, 59},
    {"Audio Modifier", "Mirror 2 Levels", 2585, 0, 60},
    {"Audio Modifier", "Chopper", 2586, 0, 56},
    {"Audio Modifier", "Slew Limiter", 2600, 0, 54},
    {"Audio Modifier", "Peak Detector", 2601, 0, 133},
    {"Audio Modifier", "Sample + Hold", 2602, 0, 109},
    {"Audio Modifier", "Quantizer", 2603, 0, 50},
    {"Audio Modifier", "Frequency Divider", 2620, 0, 55},
    {"Audio Modifier", "Relay 1", 2640, 0, 76},
    {"Audio Modifier", "Relay 2", 2641, 0, 77},
    {"Event Logic", "Logic AND", 2660, 0, 186},
    {"Event Logic", "Logic OR", 2661, 0, 187},
    {"Event Logic", "Logic EXOR", 2662, 0, 188},
    {"Event Logic", "Logic NOT", 2663, 0, 189},
    {"Event Logic", "Separator", 2680, 0, 150},
    {"Event Logic", "Quantizer", 2700, 0, 138},
    {"Event Logic", "Randomizer", 2701, 0, 68},
    {"Event Logic", "Accumulator", 2720, 0, 179},
    {"Event Logic", "Counter", 2721, 0, 180},
    {"Event Logic", "Timer", 2722, 0, 139},
    {"Event Logic", "Frequency Divider", 2723, 0, 134},
    {"Event Logic", "Value", 2730, 0, 178},
    {"Event Logic", "Hold", 2731, 0, 198},
    {"Event Logic", "Delay", 2732, 0, 53},
    {"Event Logic", "Router 1", 2740, 0, 148},
    {"Event Logic", "Router 2", 2741, 0, 149},
    {"Auxiliary", "Tapedeck 1-Ch", 2760, 0, 80},
    {"Auxiliary", "Tapedeck 2-Ch", 2761, 0, 81},
    {"Auxiliary", "Audio Voice Combiner", 2780, 0, 69},
    {"Auxiliary", "Event V.C. All", 2781, 0, 70},
    {"Auxiliary", "Event V.C. Max", 2782, 0, 71},
    {"Auxiliary", "Event V.C. Min", 2783, 0, 72},
    {"Auxiliary", "Unison Spread", 2790, 1, 24},
    {"Auxiliary", "Event Merge", 2800, 0, 73},
    {"Auxiliary", "A to E", 2801, 0, 193},
    {"Auxiliary", "A to E (Trig)", 2802, 0, 99},
    {"Auxiliary", "A to E (Perm)", 2803, 0, 112},
    {"Auxiliary", "A to Gate", 2804, 0, 108},
    {"Auxiliary", "Audio Smoother", 2820, 0, 167},
    {"Auxiliary", "Event Smoother", 2821, 0, 168},
    {"Terminal", "Audio In Port", 2860, 5, 1},
    {"Terminal", "Event In Port", 2861, 5, 3},
    {"Terminal", "Audio Out Port", 2862, 6, 1},
    {"Terminal", "Event Out Port", 2863, 6, 3},
    // Commands that no menu item reaches.
    {nullptr, "", 2980, 0, 129},
    {nullptr, "", 2981, 0, 147},
    {nullptr, "", 2982, 1, 22},
    {nullptr, "", 2983, 1, 23},
};

} // namespace

// The span covers the whole table in table order, including the entries that have no menu.
std::span<const TInsertItem> insertItems() {
    return kItems;
}

// A linear search in table order: the first item with the id is returned, and an id not in the
// table gives null.
const TInsertItem* findInsertItem(int32_t id) {
    for (const TInsertItem& item : kItems)
        if (item.id == id) return &item;
    return nullptr;
}

// Builds the menu in one pass over the table. Each submenu is created the first time its path
// appears and is cached under its full path, so later items with the same path reuse it.
void buildInsertMenu(QMenu* menu, const DRouter& router, bool withFileItems) {
    std::map<QString, QMenu*> submenus;
    // A path containing " > " is split at its last occurrence: "MIDI > MIDI Out" looks up the
    // already cached "MIDI" menu and adds a child titled "MIDI Out" to it. An empty path means the
    // top menu itself, as it does for Constant.
    const auto submenu = [&](const QString& path) {
        if (path.isEmpty()) return menu;
        // The reference into the map is filled in place, so the new menu is stored under its path
        // as soon as it is created. std::map keeps this reference valid even when the parent
        // lookup below inserts another key.
        QMenu*& m = submenus[path];
        if (!m) {
            const qsizetype cut = path.lastIndexOf(" > ");
            QMenu* parent = menu;
            if (cut >= 0) parent = submenus[path.left(cut)];
            m = parent->addMenu(cut >= 0 ? path.mid(cut + 3) : path);
        }
        return m;
    };
    // Keeps, for each menu, the id of the last item added to it, so gaps are judged only among
    // items of the same submenu. In Panel, Scope at 2840 follows Level Meter at 1664 and gets a
    // separator, although other submenus' ids lie between them.
    std::map<QMenu*, int32_t> lastId;
    for (const TInsertItem& item : kItems) {
        // Entries without a menu are skipped here but can still be found by findInsertItem.
        if (!item.menu) continue;
        QMenu* m = submenu(QString::fromUtf8(item.menu));
        // A gap in the numbers starts a new block of the submenu.
        const auto last = lastId.find(m);
        // The first item of a menu gets no separator, because lastId has no entry for that menu
        // yet. Audio Add 8 (1845) followed by Event Invert (1860) differ by 15, so a separator
        // goes between them, while 1840 followed by 1841 differ by 1 and stay in one block.
        if (last != lastId.end() && item.id - last->second > 1) m->addSeparator();
        lastId[m] = item.id;
        // The item is a command item carrying the table's id, so choosing it dispatches that id
        // through the router.
        addCommandItem(m, item.id, QString::fromUtf8(item.label), router);
    }
    // The two file items come last, at the top level after a separator; a caller that passes false
    // leaves them out.
    if (withFileItems) {
        menu->addSeparator();
        addCommandItem(menu, kCmdInsertMacroFile, "Macro...", router);
        addCommandItem(menu, kCmdInsertInstrumentFile, "Instrument...", router);
    }
}
