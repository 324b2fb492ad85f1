// Reading the records of structure files, every version up to 200.
//
// Layout decisions use the version of the record being read (each node record
// carries its own) and the type number as stored; the old-type conversions are
// applied after the layout is known. Every count is checked against the model's
// limits before it is used, so a hostile file cannot make the reader allocate or loop
// beyond the size of its data.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/inout.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/structfile.h"
#include "mod/structreader.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"

namespace {

// Record versions at which the layout changed, named by what appeared (or went) then.
constexpr int32_t kVerNodeFlags = 96;         // node flags word, snapshot position tables
constexpr int32_t kVerPositionRange = 97;     // lowest/highest positions, parameter D, transpose
constexpr int32_t kVerEnsembleRate = 98;      // the ensemble's sample rate
constexpr int32_t kVerInstrumentData = 99;    // instrument data in group-9 nodes, delay maximum
constexpr int32_t kVerInstrumentNodes = 100;  // instruments leave the ensemble record
constexpr int32_t kVerRecordTexts = 101;      // "Ensemble" and "Module" texts always present
constexpr int32_t kVerPanelStyles = 120;      // control style, resolution, bindings; old words gone
constexpr int32_t kVerContainerStyle = 122;   // containers store a control style
constexpr int32_t kVerFileStyleAndSync = 140; // file types' style, macro panels, sync clock
constexpr int32_t kVerSamplePanelPos = 141;   // panel position of every sample player and tapedeck
constexpr int32_t kVerStoredCounts = 142;     // snapshot and position counts are stored
constexpr int32_t kVerRateUnshifted = 143;    // rate code no longer stored 98 less
constexpr int32_t kVerInstrumentTune = 144;   // instrument tune, full-width lowest position
constexpr int32_t kVerStraySourceWord = 144;  // only this version stores an extra source word
constexpr int32_t kVerUnisonSpread = 145;     // instrument unison spread
constexpr int32_t kVerPropertyRange = 150;    // property ranges; old default descriptions gone
constexpr int32_t kVerRateInHz = 151;         // the sample rate is stored in Hz
constexpr int32_t kVerContainerRects = 157;   // container window rectangles and scrolls
constexpr int32_t kVerEnsemblePanel = 190;    // positions on the ensemble panel
constexpr int32_t kVerClockOscRange = 191;    // clock oscillator range
constexpr int32_t kVerWindowState = 192;      // container window states
constexpr int32_t kVerEnvFilterGraphStyle = 193; // style of envelope and filter graphs
constexpr int32_t kVerGraphPositions = 194;      // graph positions on both panels
constexpr int32_t kVerPanelOption = 195;         // container panel option
constexpr int32_t kVerEngineSettings = 196;      // control rate, external sync, tempo
constexpr int32_t kVerUnisonSnapshots = 197;     // one channel, unison snapshots, program map
constexpr int32_t kVerNodeExtensions = 198; // node header extension bits, EQ/shaper graph style
constexpr int32_t kVerPanelWords = 200;     // container panel words; newer sample types

// Deeper nesting than any real structure; bounds the reader's recursion (and the
// model's recursive walks) for hostile files.
constexpr int32_t kMaxNesting = 64;
// Channel entries of old instrument records (one per MIDI channel at most).
constexpr int32_t kMaxChannelEntries = 16;
// Instruments in an old ensemble record.
constexpr int32_t kMaxLegacyInstruments = 16;
constexpr double kNoResolution = 1.2345678e57; // stored for "no resolution"

const char* const kOldDefaultDescs[] = {
    "Default instrument module. Instrument modules can have an internal structure of modules "
    "and a separate control panel. External (monophonic) ports can be created by placing "
    "\"Terminal\" modules.",
    "Default macro module. This module \r\ncan be used to build up an internal \r\nstructure of "
    "modules. An external port \r\ncan be created by placing a \r\n\" \tTerminal\" module.",
    "Source for a event/audio signal, controlled by a Fader on the panel. The range is "
    "adjustable by \"Min\" and \"Max\".",
};

// Sample rates of the old rate codes 1102..1115.
constexpr int32_t kOldRates[] = {132300, 88200, 66150, 53333, 44100, 40000, 35556,
                                 33075,  29091, 26667, 24615, 22050, 21333, 20000};

// Splits a packed voice word: the low byte is the voice count, the next byte the unison count and
// the upper 16 bits the guaranteed count. A zero unison or guaranteed count becomes 1, but a zero
// voice count stays 0. For example, 0x00020408 gives 8 voices, unison 4 and 2 guaranteed.
void unpackVoices(int32_t packed, int32_t& voices, int32_t& unison, int32_t& guaranteed) {
    const uint32_t p = static_cast<uint32_t>(packed);
    voices = static_cast<int32_t>(p & 0xFF);
    unison = static_cast<int32_t>((p >> 8) & 0xFF);
    guaranteed = static_cast<int32_t>(p >> 16);
    if (unison == 0) unison = 1;
    if (guaranteed == 0) guaranteed = 1;
}

// Old window coordinates moved by a constant; wraps instead of overflowing on
// hostile values.
int32_t offset(int32_t value, int32_t by) {
    // Adds in unsigned arithmetic, so the sum wraps modulo 2^32 before converting back. For
    // example, offset(100, -12) is 88.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
}

// The nearest enclosing container that is not a macro is the top instrument.
bool placedOnEnsemblePanel(const KSModul& node) {
    // Climbs past every macro ancestor. The result is true only when the first non-macro ancestor
    // is the root, meaning it has no parent. A node with no parent, or one whose ancestors are all
    // macros, gives false.
    const KSModul* c = node.parent;
    while (c && c->isMacro())
        c = c->parent;
    return c && !c->parent;
}

} // namespace

// m_apply decides only whether the engine settings read from the ensemble record are applied.
// Those settings are read either way, so the stream position never depends on it.
KStructReader::KStructReader(KEnsemble& doc, TInOut& in, const TParamStr& notValid, bool apply)
    : m_doc(doc), m_in(in), m_notValid(notValid), m_apply(apply) {}

// Every structural check in the reader reports through here with the one stored not-valid message,
// so all malformed input ends in the same error.
void KStructReader::invalid() const {
    raiseError(m_notValid);
}

// --- Primitive items -------------------------------------------------------------------

void KStructReader::readPreamble() {
    // The five bytes are ':', two byte-order bytes, a zero and a flag byte that may be 0 or 1. The
    // byte-order bytes must both be 1 for little-endian or both be 2 for big-endian, and any mixed
    // pair is rejected. The flag byte is only range-checked and is not kept.
    uint8_t p[5];
    if (m_in.readBytes(p, 5) != 5 || p[0] != ':' || p[3] != 0 || p[4] > 1) invalid();
    if (p[1] == 1 && p[2] == 1)
        m_in.setByteOrder(TInOut::kLittleEndian);
    else if (p[1] == 2 && p[2] == 2)
        m_in.setByteOrder(TInOut::kBigEndian);
    else
        invalid();
}

// Builds the exact expected bytes and compares them in one read. These are '[', the name length as
// 4 little-endian bytes, the name itself, then the number 1 as 4 little-endian bytes, for 9 +
// length bytes in all. The 32-byte buffers hold names of up to 23 characters. "KEnsemble", the
// longest name passed here, needs 18 bytes.
void KStructReader::expectTag(const char* name) {
    // '[', length and number are little-endian whatever the file's byte order.
    const uint32_t n = static_cast<uint32_t>(std::strlen(name));
    uint8_t want[32];
    want[0] = '[';
    for (int i = 0; i < 4; ++i)
        want[1 + i] = static_cast<uint8_t>(n >> (8 * i));
    std::memcpy(want + 5, name, n);
    const uint8_t one[4] = {1, 0, 0, 0};
    std::memcpy(want + 5 + n, one, 4);
    uint8_t got[32];
    const int size = static_cast<int>(9 + n);
    if (m_in.readBytes(got, size) != size || std::memcmp(got, want, size) != 0) invalid();
}

// Every record ends with a single ']' byte. A missing or different byte means the fields read
// before it were misaligned.
void KStructReader::expectEnd() {
    uint8_t b;
    if (m_in.readBytes(&b, 1) != 1 || b != ']') invalid();
}

void KStructReader::expectText(const char* text) {
    // The comparison is exact, so a differing case or extra characters are rejected.
    if (!(m_in.readStr() == text)) invalid();
}

// Rejects negative counts and counts above max before any caller loops or allocates with them. For
// example, readCount(16) accepts 0 through 16 and rejects 17 or -1.
int32_t KStructReader::readCount(int32_t max) {
    const int32_t n = m_in.readInt32();
    if (n < 0 || n > max) invalid();
    return n;
}

// Bit 31 must be clear. Bits 0-7 give c0, bits 8-19 the record version and bits 20-30 give c1. For
// example, 0x0000C803 decodes to c0 3, version 200 and c1 0. A version above kStructFileVersion
// raises msgStructNewer with the version text, rather than the generic error. A record at exactly
// the current version must have c1 zero.
int32_t KStructReader::readHeader(int32_t& c0, int32_t& c1) {
    const uint32_t h = static_cast<uint32_t>(m_in.readInt32());
    if (h & 0x80000000u) invalid();
    c0 = static_cast<int32_t>(h & 0xFF);
    const int32_t v = static_cast<int32_t>((h >> 8) & 0xFFF);
    c1 = static_cast<int32_t>((h >> 20) & 0x7FF);
    if (v > kStructFileVersion) {
        msgStructNewer.setParam(1, structVersionText(v)).setParam(2, msgDefaultCaption.text());
        raiseError(msgStructNewer);
    }
    if (v == kStructFileVersion && c1 != 0) invalid();
    return v;
}

// --- Ensemble record -----------------------------------------------------------------

void KStructReader::readEnsembleRecord() {
    // readState is 0 before the ensemble record and set to 1 after it, and node records move it to
    // 2. Any nonzero value here means the record came out of order.
    if (m_doc.readState != 0) invalid(); // a second ensemble record
    expectTag("KEnsemble");
    int32_t c0, c1;
    const int32_t v = readHeader(c0, c1);
    // From version 100 on, instruments live in node records, so no legacy instrument count may be
    // given. Older counts are capped at kMaxLegacyInstruments.
    if (v >= kVerInstrumentNodes && c0 != 0) invalid();
    if (c0 > kMaxLegacyInstruments) invalid();
    // Older records carry the text only when c1 is nonzero.
    if (v >= kVerRecordTexts || c1 != 0) expectText("Ensemble");
    if (v >= kVerEnsembleRate) {
        // Rates are converted in stages. Before version 143 the code is stored 98 less, and before
        // 151 the codes 1102..1115 stand for table rates. For example, a version-100 record
        // storing 1004 becomes 1102, and then 132300. A version-145 record storing 1106 becomes
        // kOldRates[4], which is 44100. Values outside the code range are kept as read.
        int32_t rate = m_in.readInt32();
        if (v < kVerRateUnshifted) rate += 98;
        if (v < kVerRateInHz && rate >= 1102 && rate <= 1115) rate = kOldRates[rate - 1102];
        m_doc.sampleRate = rate;
    }
    if (v >= kVerEngineSettings) {
        // The three fields are consumed even when m_apply is false, so the following fields stay
        // aligned.
        KEngineFileSettings s;
        s.controlRate = m_in.readInt32();
        s.externalSync = m_in.readInt32();
        s.tempo = m_in.readFloat();
        if (m_apply) applyEngineFileSettings(s);
    }
    // Pre-100 records always hold at least one instrument record, even when c0 is 0. The first one
    // fills the top node's own instrument. The rest are read past by passing nullptr.
    if (v < kVerInstrumentNodes) {
        readLegacyInstrument(m_doc.top()->ownInstr(), v);
        for (int32_t i = 1; i < c0; ++i)
            readLegacyInstrument(nullptr, v);
    }
    // The document id is present only in restore streams. m_doc.restoring must therefore match how
    // the data was written, or every following field shifts.
    if (m_doc.restoring) m_doc.documentId = m_in.readInt32();
    expectEnd();
    m_doc.readState = 1;
}

// Reads every field in stored order before touching the instrument, so a null instr consumes the
// same bytes and keeps nothing. Only the first channel entry is used. It is stored 0-based and set
// 1-based, and when no entries exist, channel stays -1 and no channel is set. The packed voice
// word is queued rather than applied, and applyVoiceSettings handles it after the read.
void KStructReader::readLegacyInstrument(KInstr* instr, int32_t v) {
    const int32_t packed = m_in.readInt32();
    const int32_t lowKey = m_in.readInt32();
    const int32_t highKey = m_in.readInt32();
    const int32_t sustain = m_in.readInt32();
    const int32_t sostenuto = m_in.readInt32();
    const int32_t n = readCount(kMaxChannelEntries);
    int32_t transpose = 0, recalls = 0;
    if (v >= kVerPositionRange) {
        transpose = m_in.readInt32();
        recalls = m_in.readInt32();
    }
    int32_t channel = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = m_in.readInt32();
        if (i == 0) channel = c;
    }
    // This string is read and discarded.
    m_in.readStr();
    for (int32_t i = 0; i < kSnapshots; ++i) {
        TStr name = m_in.readStr();
        // Before version 97, every snapshot counts as stored.
        const bool stored = v >= kVerPositionRange ? m_in.readInt32() != 0 : true;
        if (instr) {
            instr->snapshots[i].name = name;
            instr->snapshots[i].stored = stored;
        }
    }
    if (!instr) return;
    instr->lowKey = lowKey;
    instr->highKey = highKey;
    instr->sustainCtrl = sustain;
    instr->sostenutoCtrl = sostenuto;
    instr->transpose = transpose;
    instr->programRecallsSnapshot = recalls != 0;
    if (channel >= 0) instr->setMidiChannel(channel + 1);
    m_voices.push_back({instr, packed});
}

// --- Node subtrees ---------------------------------------------------------------------

void KStructReader::readSubtree(KSModul& node) {
    // The depth check here and in readChildren bounds recursion at kMaxNesting. Passing no wire
    // list means the root's own input wires are read past, since it has no siblings to resolve
    // them against.
    if (++m_depth > kMaxNesting) invalid();
    const int32_t children = readNode(node, nullptr);
    readChildren(node, children, false);
    --m_depth;
}

// Reads one holder record and moves its children into target as pasted nodes. The holder's child
// count and the terminals it adds are left in holderChildren, holderInTerminals and
// holderOutTerminals.
void KStructReader::readSubtreeInto(KSModul& holder, KSModul& target) {
    ++m_depth;
    const int32_t children = readNode(holder, nullptr);
    holderChildren = children;
    // The holder only carries the children; its own voice settings go with it.
    std::erase_if(m_voices, [&](const PendingVoices& p) { return p.instr == holder.ownInstr(); });
    // The limit applies to the existing children plus the new ones. For example, a target with
    // kMaxChildren - 2 children cannot take 3 more.
    const int32_t before = target.childCount();
    if (before + children > kMaxChildren) {
        msgTooManyModulesPerMacro.setParam(1, TStr::format("%d", kMaxChildren));
        raiseError(msgTooManyModulesPerMacro);
    }
    readChildren(target, children, true);
    for (int32_t i = before; i < target.childCount(); ++i) {
        holderInTerminals += target.child(i)->isInTerminal();
        holderOutTerminals += target.child(i)->isOutTerminal();
    }
    --m_depth;
}

// Children are appended and read depth-first, each child's record directly followed by its own
// children, which matches the stream order. The input wires of all new siblings are collected into
// one list and resolved only after every sibling exists, because a wire may name a child that
// comes later. base is the child count before reading, and stored child numbers are relative to
// it.
void KStructReader::readChildren(KSModul& container, int32_t count, bool newTerminalPorts) {
    const int32_t base = container.childCount();
    std::vector<PendingWire> wires;
    for (int32_t i = 0; i < count; ++i) {
        auto* child = new KSModul(&m_doc, &container);
        // appendChild refusing the child, for example when a limit is reached, frees the node and
        // rejects the file.
        if (!container.appendChild(child)) {
            delete child;
            invalid();
        }
        if (++m_depth > kMaxNesting) invalid();
        const int32_t grandChildren = readNode(*child, &wires);
        if (newTerminalPorts && child->isTerminal()) {
            // A pasted terminal stands for a new port of the container it lands in
            // (binding already gave it the mono kinds of an instrument's terminal).
            if (child->isInTerminal()) {
                if (container.inCount() >= kMaxTerminals) raiseError(msgNoMoreInTerminals);
                KInPort* port = container.addInPort();
                // The new port takes the kind of the terminal's first output, or kPortAudioPoly if
                // the terminal has none. terminalNo then points at this newly added port.
                port->kind = child->outCount() > 0 ? child->out(0)->kind : kPortAudioPoly;
                port->index = kNoIndex;
                port->label = child->label;
                port->desc = child->desc;
                child->terminalNo = container.inCount() - 1;
            } else {
                if (container.outCount() >= kMaxTerminals) raiseError(msgTooManyPorts);
                KOutPort* port = container.addOutPort();
                port->kind = child->inCount() > 0 ? child->in(0)->kind : kPortAudioPoly;
                port->index = kNoIndex;
                port->label = child->label;
                port->desc = child->desc;
                child->terminalNo = container.outCount() - 1;
            }
        }
        readChildren(*child, grandChildren, false);
        --m_depth;
    }
    // Pasted children bring their own new ports, so only normally read containers are checked for
    // a one-to-one match between ports and terminals.
    if (!newTerminalPorts) checkTerminals(container);

    // Resolve the wires among the new children: numbers count within the stored
    // container, so they are shifted by the children that were there before.
    for (const PendingWire& w : wires) {
        // Wire numbers are validated against the stored layout. A child index must name one of the
        // new children, for example base 3 and stored child 1 gives container.child(4). A port
        // index must be below the stored output count, including outputs dropped for the type.
        if (w.child < 0 || w.child >= count) invalid();
        KSModul* from = container.child(base + w.child);
        if (w.port < 0 || w.port >= storedOutCount(*from)) invalid();
        // A wire from a dropped output is valid in the file but is discarded rather than rejected.
        if (w.port >= from->outCount()) continue; // from an output the type lacks
        KOutPort& source = *from->out(w.port);
        KInPort& input = *w.input;
        // Rejects a wire from a node into itself, from an audio output into an event input, and a
        // second identical wire into the same input.
        if (source.owner == input.owner || (source.isAudio() && input.isEvent()) ||
            input.findWire(&source) >= 0)
            invalid();
        if (!input.addLoadedWire(source, base + w.child, w.port)) invalid();
    }
}

// Nodes that lost outputs to their type report the count the record stored, and all other nodes
// report their current outCount. For example, a record with 5 outputs on a 3-output type gives 3
// ports and a stored count of 5.
int32_t KStructReader::storedOutCount(const KSModul& node) const {
    const auto it = m_droppedOutputs.find(&node);
    return it == m_droppedOutputs.end() ? node.outCount() : it->second;
}

// Every container port is stood for by exactly one terminal child, and back.
void KStructReader::checkTerminals(const KSModul& container) const {
    if (!container.isContainer()) return;
    bool inSeen[kMaxPorts] = {}, outSeen[kMaxPorts] = {};
    int32_t ins = 0, outs = 0;
    for (int32_t i = 0; i < container.childCount(); ++i) {
        const KSModul* c = container.child(i);
        if (!c->isTerminal()) continue;
        const int32_t n = c->terminalNo;
        const int32_t limit = c->isInTerminal() ? container.inCount() : container.outCount();
        bool* seen = c->isInTerminal() ? inSeen : outSeen;
        if (n < 0 || n >= limit || seen[n]) invalid();
        seen[n] = true;
        ++(c->isInTerminal() ? ins : outs);
    }
    if (ins != container.inCount() || outs != container.outCount()) invalid();
}

// Inputs are read before outputs, in record order, and the node is bound to its type only after
// all ports exist.
int32_t KStructReader::readNode(KSModul& node, std::vector<PendingWire>* wires) {
    int32_t inCount, outCount, children;
    readNodeRecord(node, inCount, outCount, children);
    const int32_t v = node.fileVersion;
    // A stored node may have more ports than its type (a file from another version):
    // the shared ones are bound, the rest are read past with their wires, since their
    // kinds and engine indices match nothing the type has. Audio In and Audio Out keep
    // every stored port: the merge after the read repairs them.
    int32_t keptIn = inCount, keptOut = outCount;
    const KModType* rec = findModType(node.group, node.type);
    if (rec && !node.isContainer() && !node.isAudioIn() && !node.isAudioOut()) {
        keptIn = std::min(inCount, rec->inputs->count);
        keptOut = std::min(outCount, rec->outputs->count);
    }
    for (int32_t i = 0; i < inCount; ++i) {
        if (i < keptIn) {
            readInPort(node, *node.addInPort(), v, wires);
        } else {
            // Dropped ports are read into temporaries only to keep the stream aligned. Dropped
            // inputs pass no wire list, so their wires are discarded.
            KInPort dropped(&node);
            readInPort(node, dropped, v, nullptr);
        }
    }
    for (int32_t i = 0; i < outCount; ++i) {
        if (i < keptOut) {
            readOutPort(node, *node.addOutPort(), v);
        } else {
            KOutPort dropped(&node);
            readOutPort(node, dropped, v);
        }
    }
    // The stored output count is recorded so that the wire checks in readChildren still accept
    // wires from the dropped outputs.
    if (keptOut < outCount) m_droppedOutputs[&node] = outCount;
    bindNode(node);
    return children;
}

void KStructReader::readNodeRecord(KSModul& node, int32_t& inCount, int32_t& outCount,
                                   int32_t& children) {
    expectTag("KSModul");
    int32_t c0, c1;
    const int32_t v = readHeader(c0, c1);
    if (v >= kVerNodeExtensions) {
        // From version 198 c0 may only be 0 or 1. Between 100 and 197 it must be 0, and older
        // records must have c1 0.
        if (c0 > 3 || (c0 & 2)) invalid();
    } else if (v >= kVerInstrumentNodes) {
        if (c0 != 0) invalid();
    } else if (c1 != 0) {
        invalid();
    }
    // firstNodeVersion keeps the version of the first node record read.
    if (firstNodeVersion < 0) firstNodeVersion = v;
    node.fileVersion = v;
    // The "Module" text precedes only the first node record after the ensemble record, and
    // readState 2 marks it as consumed.
    if (m_doc.readState <= 1) {
        if (v >= kVerRecordTexts || c1 != 0) expectText("Module");
        m_doc.readState = 2;
    }

    node.pos.x = m_in.readInt32();
    node.pos.y = m_in.readInt32();
    node.group = m_in.readInt32();
    const int32_t storedType = m_in.readInt32();
    node.type = storedType;
    // The root node is always placed in the instrument group, whatever group it stored.
    if (!node.parent) node.group = kGroupInstrument;
    // Before version 200 a group-0 record may not use the numbers that sample players and grain
    // delay have now.
    if (v < kVerPanelWords && node.group == 0 && isSamplePlayerOrGrainDelay(storedType)) invalid();
    bool forceMono = false;
    // Layout decisions below keep using storedType, while node.type carries the converted number
    // used for type lookup and binding.
    if (node.group == kGroupBasic && storedType == kBasicOldMacro) node.type = kBasicSawtooth;
    // A terminal's type number is the kind of the port it stands for; files store the
    // poly kinds' terminals as the mono ones.
    if (node.isTerminal() && (storedType == kPortAudioMono || storedType == kPortEventMono)) {
        node.type = polyKind(storedType);
        forceMono = true;
    }
    if (node.group == kGroupSource && storedType == kSourceOldGate) {
        node.type = kSourceGate;
        forceMono = true;
    }
    // Unknown types are rejected, except Audio In and Audio Out, which are repaired later.
    const KModType* rec = findModType(node.group, node.type);
    if (!rec && !(node.isAudioIn() || node.isAudioOut())) invalid();

    node.terminalNo = m_in.readInt32();
    inCount = readCount(kMaxPorts);
    // The input count is kept so that readSourceData can limit a switch's position to its inputs.
    m_recordInCount = inCount;
    // Records before version 120 hold extra words at these fixed places, and they are read and
    // discarded.
    if (v < kVerPanelStyles) m_in.readInt32(), m_in.readInt32(), m_in.readInt32();
    outCount = readCount(kMaxPorts);
    if (v < kVerPanelStyles) m_in.readInt32();
    node.eventOutputs = m_in.readInt32();
    if (v < kVerPanelStyles) m_in.readInt32();
    node.inputPointers = m_in.readInt32();
    node.stateWords = m_in.readInt32();
    children = readCount(kMaxChildren);
    if (v < kVerPanelStyles) m_in.readInt32(), m_in.readInt32();
    node.mono = m_in.readInt32() != 0 || forceMono;
    // Old event delay records get one input pointer regardless of the stored word.
    if (v < kVerInstrumentNodes && node.group == kGroupBasic && storedType == kBasicEventDelay)
        node.inputPointers = 1;

    const bool container = node.isContainer();
    // Only containers may have children, so any other node with a nonzero child count is rejected.
    if (!container && children != 0) invalid();

    if (v >= kVerNodeFlags) {
        node.flags = static_cast<uint32_t>(m_in.readInt32());
        // In records before version 120 the flags are reset to show in the instrument and not in
        // the ensemble. readPanelPlacement later recomputes the ensemble flag for controls, macros
        // and file types.
        if (v < kVerPanelStyles) node.flags = (node.flags | kModShowInInstr) & ~kModShowInEnsemble;
    }
    // Every loaded node starts inactive.
    node.flags |= kModInactive;
    if (container) {
        if (v < kVerPanelStyles)
            node.flags = (node.flags & ~(1u << 8)) | ((m_in.readInt32() & 1u) << 8);
        if (v >= kVerContainerRects) {
            m_in.readPoint(node.structScroll.x, node.structScroll.y);
            TArea& s = node.structRect;
            m_in.readRect(s.left, s.top, s.right, s.bottom);
            m_in.readPoint(node.panelScroll.x, node.panelScroll.y);
            TArea& p = node.panelRect;
            m_in.readRect(p.left, p.top, p.right, p.bottom);
        } else {
            // The old layout stores only each window's left and top plus a scroll. The coordinates
            // are shifted by fixed amounts, for example a stored struct left of 112 becomes 100,
            // and right and bottom are not read.
            int32_t g[8];
            if (m_in.readInt32s(g, 8) != 8) invalid();
            node.structRect.left = offset(g[0], -12);
            node.structRect.top = offset(g[1], -57);
            node.structScroll = {g[2], g[3]};
            node.panelRect.left = offset(g[4], -12);
            node.panelRect.top = offset(g[5], -31);
            node.panelScroll = {g[6], g[7]};
        }
        if (v >= kVerWindowState) {
            node.windowState[0] = m_in.readInt32();
            node.windowState[1] = m_in.readInt32();
        } else {
            // Old files leave every window state at 0, except the root's second state, which
            // becomes 1.
            node.windowState[0] = 0;
            node.windowState[1] = node.parent ? 0 : 1;
        }
        if (v >= kVerPanelOption) node.panelOption = m_in.readInt32();
        if (v >= kVerPanelWords) {
            node.panelWords[0] = m_in.readInt32();
            node.panelWords[1] = m_in.readInt32();
            // Four strings follow the panel words and are read and discarded.
            for (int i = 0; i < 4; ++i)
                m_in.readStr();
        } else {
            node.panelWords[0] = node.panelWords[1] = 0;
        }
    }
    // The label and the description are stored only when their follow flags are clear.
    if (!(node.flags & kModLabelFollows)) node.label = m_in.readStr();
    if (!(node.flags & kModDescFollows)) {
        node.desc = m_in.readStr();
        // Old records cleared the default texts exactly, including their line breaks and tab. From
        // version 150 a matching text is kept.
        if (v < kVerPropertyRange)
            for (const char* old : kOldDefaultDescs)
                if (node.desc == old) node.desc = TStr();
    }

    const int32_t g = node.group, t = node.type;
    // The style word exists only from version 120, and only for types with a panel. Containers
    // have it only from version 122. Group-0 file types need version 140, envelope and filter
    // graphs need 193, and EQ and shaper graphs need 198. For example, a group-0 file type in a
    // version-130 record has no style word.
    const bool styleRead = v >= kVerPanelStyles && rec && rec->panelKind != kPanelNone &&
                           (v >= kVerContainerStyle || !container) &&
                           !(v < kVerFileStyleAndSync && g == 0 && isFileType(t)) &&
                           !(v < kVerEnvFilterGraphStyle && g == 0 && isEnvFilterGraph(t)) &&
                           !(v < kVerNodeExtensions && g == 0 && isEqShaperGraph(t));
    if (styleRead) node.ctrlStyle = m_in.readInt32();
    readPanelPlacement(node, v, styleRead);
    readTypeData(node, v, storedType);
    // Before version 190 there is no separate ensemble panel position, so the node reuses its
    // panel position.
    if (v < kVerEnsemblePanel) node.ensPanelPos = node.panelPos;

    if (node.isInstrument()) {
        // An instrument node owns an instrument, and instrument data is stored from version 99.
        // Every other node takes its parent's instrument.
        node.makeOwnInstr(!node.parent); // keeps one it has
        if (v >= kVerInstrumentData) readInstrumentData(node, v);
    } else {
        node.takeParentInstr();
    }

    if (node.isAudioIn() || node.isAudioOut()) {
        // A legacy Audio In or Out uses basic-group numbers other than the current two. It is
        // marked for deletion when it is at the root, deeper than a direct child of the root, or
        // muted. Every other Audio In or Out is marked for merging.
        const bool legacy =
            node.group == kGroupBasic && node.type != kBasicAudioIn && node.type != kBasicAudioOut;
        const bool misplaced = !node.parent || node.parent->parent || node.isMuted();
        node.loadMark = legacy && misplaced ? kLoadMarkDelete : kLoadMarkMerge;
    }
    // As with the document id, the node id exists only in restore streams.
    if (m_doc.restoring) node.fileId = m_in.readInt32();
    expectEnd();
}

// Decides each node's panel style and visibility from its kind, and reads graph geometry when a
// style word was read. A switch or instrument always gets its fixed style, even after a style word
// was read. A scope counts as a graph.
void KStructReader::readPanelPlacement(KSModul& node, int32_t v, bool styleRead) {
    const KModType* rec = findModType(node.group, node.type);
    const int32_t kind = rec ? rec->panelKind : kPanelNone;
    const bool graph =
        kind == kPanelGraph || (node.group == kGroupBasic && node.type == kBasicScope);
    if (node.isSwitch()) {
        node.ctrlStyle = kStyleSwitch;
    } else if (node.isMacro()) {
        if (!styleRead) {
            node.ctrlStyle = kStyleMacro;
            node.flags &= ~kModShowInInstr;
        } else if (v < kVerFileStyleAndSync) {
            // Macros with a stored style word from records before version 140 are shown on the
            // instrument panel.
            node.flags |= kModShowInInstr;
        }
    } else if (node.isInstrument()) {
        node.ctrlStyle = kStyleInstrument;
        node.flags = (node.flags | kModShowInEnsemble) & ~kModShowInInstr;
    } else if (graph) {
        if (styleRead) {
            m_in.readPoint(node.ctrlSize.x, node.ctrlSize.y);
            if (v >= kVerGraphPositions) {
                m_in.readPoint(node.panelPos.x, node.panelPos.y);
                m_in.readPoint(node.ensPanelPos.x, node.ensPanelPos.y);
            }
        } else {
            node.ctrlStyle = kStyleGraph;
            // Graphs without a stored style get a default 100 by 52 size and are hidden from both
            // panels.
            node.ctrlSize = {100, 52};
            node.flags &= ~(kModShowInInstr | kModShowInEnsemble);
        }
    } else if (kind == kPanelFile && !styleRead) {
        node.ctrlStyle = kStyleFile;
        node.flags &= ~kModShowInInstr;
    }
    // Before version 190 the ensemble flag is derived. Controls are always shown on the instrument
    // panel. Controls, macros and file-panel nodes are shown on the ensemble panel only when the
    // nearest non-macro container is the root.
    if (v < kVerEnsemblePanel) {
        const bool control = node.isSwitch() || kind == kPanelFader || kind == kPanelButton;
        if (control) node.flags |= kModShowInInstr;
        if (control || node.isMacro() || kind == kPanelFile) {
            if (placedOnEnsemblePanel(node))
                node.flags |= kModShowInEnsemble;
            else
                node.flags &= ~kModShowInEnsemble;
        }
    }
}

// Switches and source-group nodes always go to readSourceData. Apart from them, only group 0
// stores extra type data, and other types store none.
void KStructReader::readTypeData(KSModul& node, int32_t v, int32_t storedType) {
    const int32_t g = node.group, t = node.type;
    if (node.isSwitch() || g == kGroupSource) {
        readSourceData(node, v, storedType);
        return;
    }
    if (g != 0) return;
    if (t >= kBasicMidiOutController && t <= kBasicMidiOutPitchbend) {
        if (v >= kVerPropertyRange) {
            node.minValue = m_in.readFloat();
            node.maxValue = m_in.readFloat();
            // Only the MIDI out types up to kBasicMidiOutSelPolyAT store paramC, which relies on
            // the ordering of the type numbers.
            if (t <= kBasicMidiOutSelPolyAT) node.paramC = m_in.readInt32();
        }
    } else if ((t >= kBasicLamp1 && t <= kBasicMeter) || t == kBasicLevelLamp) {
        node.minValue = m_in.readFloat();
        node.maxValue = m_in.readFloat();
        m_in.readPoint(node.panelPos.x, node.panelPos.y);
        if (v >= kVerEnsemblePanel) m_in.readPoint(node.ensPanelPos.x, node.ensPanelPos.y);
    } else if (t == kBasicEventSmoother || t == kBasicAudioSmoother ||
               (t == kBasicClockOsc && v >= kVerClockOscRange)) {
        node.minValue = m_in.readFloat();
        node.maxValue = m_in.readFloat();
    } else if (isDelayOrScopeType(t)) {
        // Records before version 99 store no maximum, and the maximum defaults to 1000.
        node.maxValue = v >= kVerInstrumentData ? m_in.readFloat() : 1000.0f;
    } else if (isSamplePlayer(t)) {
        // Players other than the two samplers always store a panel point. The samplers store one
        // only from version 141.
        const bool pointAlways = t != kBasicSampler && t != kBasicSamplerFm;
        if (pointAlways || v >= kVerSamplePanelPos)
            m_in.readPoint(node.panelPos.x, node.panelPos.y);
        if (v >= kVerEnsemblePanel) m_in.readPoint(node.ensPanelPos.x, node.ensPanelPos.y);
        sampleRecords().readMap(node, m_in, v);
    } else if (t == kBasicTapedeck1 || t == kBasicTapedeck2) {
        if (v >= kVerSamplePanelPos) m_in.readPoint(node.panelPos.x, node.panelPos.y);
        if (v >= kVerEnsemblePanel) m_in.readPoint(node.ensPanelPos.x, node.ensPanelPos.y);
        node.maxValue = m_in.readFloat();
        // A stored maximum of 0 means a recording file name follows, and the maximum is then taken
        // from that recording's length.
        if (node.maxValue == 0.0f) {
            node.fileName = m_in.readStr();
            node.maxValue = sampleRecords().recordingLength(node);
        }
    }
}

// Every source-group node and every switch stores minimum, maximum, paramC, two position words, a
// snapshot flag, a word before paramD, a position and, before version 120, a learn word. Tables,
// resolution and sync data then follow depending on the kind.
void KStructReader::readSourceData(KSModul& node, int32_t v, int32_t storedType) {
    const int32_t t = node.type;
    const bool source = node.group == kGroupSource;
    const bool fader = source && t == kSourceFader;
    const bool button = source && t == kSourceButton;
    node.minValue = m_in.readFloat();
    node.maxValue = m_in.readFloat();
    node.paramC = m_in.readInt32();
    // Faders, and every record before version 97, store the two position words without them being
    // used.
    if (v < kVerPositionRange || fader) {
        m_in.readInt32();
        m_in.readInt32();
    } else {
        node.lowPos = m_in.readInt32();
        node.highPos = m_in.readInt32();
        // Before version 144 only the low byte of the lowest position counts. The clamps keep the
        // lowest position below the highest, so a highest position at or below the lowest is
        // raised to lowest + 1.
        if (v < kVerInstrumentTune) node.lowPos &= 0xFF;
        node.lowPos = std::clamp(node.lowPos, 0, kPositions - 2);
        node.highPos = std::clamp(node.highPos, node.lowPos + 1, kPositions - 1);
    }
    node.snapshotFlag = m_in.readInt32();
    bool byAftertouch = false;
    if (v >= kVerPositionRange) {
        if (v < kVerPanelStyles) byAftertouch = m_in.readInt32() != 0;
        node.paramD = m_in.readInt32();
    } else {
        m_in.readInt32();
    }
    const int32_t position = m_in.readInt32();
    const bool learned = v < kVerPanelStyles && (m_in.readInt32() & 1) != 0;
    if (node.isPanelControl()) {
        // Panel controls take their MIDI number from paramC. From version 120 the binding bits
        // come from paramD, with the kind capped at 2. Older records use the aftertouch and learn
        // words.
        node.midiNumber = std::clamp(node.paramC, 0, kPositions - 1);
        if (v < kVerPanelStyles) {
            node.midiRemote = learned;
            node.midiKind = byAftertouch ? 1 : 0;
            node.midiIncremental = false;
        } else {
            node.midiRemote = (node.paramD & kBindingRemote) != 0;
            node.midiKind = std::min((node.paramD & kBindingKindMask) >> kBindingKindShift, 2);
            node.midiIncremental = (node.paramD & kBindingIncremental) != 0;
        }
    }
    m_in.readPoint(node.panelPos.x, node.panelPos.y);
    if (v >= kVerEnsemblePanel) m_in.readPoint(node.ensPanelPos.x, node.ensPanelPos.y);
    // Only records of exactly version 144 hold this word, because the comparison is equality and
    // not a threshold.
    if (v == kVerStraySourceWord) m_in.readInt32();
    // A switch position selects one of its inputs.
    const int32_t last = node.isSwitch() ? std::max(1, m_recordInCount - 1) : kPositions - 1;
    node.storePosition(std::clamp(position, 0, last));

    const bool controller = source && (t == kSourceController || t == kSourceSelPolyAT);
    if (node.isSwitch() || fader || button || controller) {
        // The table is zeroed first, so untouched entries stay 0. Buttons that store no snapshots
        // read nothing, and neither does any record before version 96. From version 142 the count
        // is stored and bounded, and each entry is clamped into position range.
        int32_t* table = node.ensureSnapshotTable();
        std::fill_n(table, kPositions, 0);
        if (v >= kVerNodeFlags && !(button && !buttonStoresSnapshots(node))) {
            const int32_t count = v >= kVerStoredCounts ? readCount(kPositions) : kPositions;
            for (int32_t i = 0; i < count; ++i)
                table[i] = std::clamp(m_in.readInt32(), 0, kPositions - 1);
        }
    }
    if ((fader || controller) && v >= kVerPanelStyles) {
        const double r = m_in.readDouble();
        // The no-resolution marker, non-finite values and negative values all become 0.
        node.resolution = (r == kNoResolution || !std::isfinite(r) || r < 0.0) ? 0.0 : r;
    }
    if (!source) return;
    const int32_t s = storedType;
    if (fader && v >= kVerPanelStyles) {
        node.setRange(node.lowPos, node.highPos, node.minValue, node.maxValue, node.resolution);
    } else if ((s >= kSourceOnVelocity && s <= kSourceController) || s == kSourceProgram || fader ||
               ((s == kSourceOldGate || s == kSourceStGate) && v >= kVerNodeFlags) ||
               (s == kSourceSelPolyAT && v >= kVerPositionRange)) {
        // A short read of the value table rejects the file, since a partial table would leave
        // later fields misaligned.
        float* table = node.ensureValueTable();
        if (m_in.readFloats(table, kPositions) != kPositions) invalid();
    } else if (s == kSourceOldGate || s == kSourceStGate) {
        float* table = node.ensureValueTable();
        // Old gates without a stored table get a straight ramp from minimum to maximum. For
        // example, a minimum of 0 and a maximum of 127 give table[i] = i.
        for (int32_t i = 0; i < kPositions; ++i)
            table[i] = node.minValue + i * (node.maxValue - node.minValue) / 127.0f;
    }
    if (s == kSourceSync && v >= kVerFileStyleAndSync) {
        node.syncPeriod = m_in.readInt32();
        node.syncPulse = m_in.readInt32();
    }
}

// The fields are read in stored order into the node's own instrument. The packed voice word is
// queued for applyVoiceSettings, like the legacy path.
void KStructReader::readInstrumentData(KSModul& node, int32_t v) {
    KInstr& instr = *node.ownInstr();
    const int32_t packed = m_in.readInt32();
    instr.lowKey = m_in.readInt32();
    instr.highKey = m_in.readInt32();
    instr.sustainCtrl = m_in.readInt32();
    instr.sostenutoCtrl = m_in.readInt32();
    // Before version 197 up to kMaxChannelEntries channel words are stored, and from then on
    // exactly one. Only the first is used, clamped to 0..15 and set 1-based.
    const int32_t channels = v < kVerUnisonSnapshots ? readCount(kMaxChannelEntries) : 1;
    instr.transpose = m_in.readInt32();
    instr.programRecallsSnapshot = m_in.readInt32() != 0;
    instr.setTune(v >= kVerInstrumentTune ? m_in.readFloat() : 0.0f);
    const float spread = v >= kVerUnisonSpread ? m_in.readFloat() : 0.05f;
    // A missing or non-finite spread falls back to 0.05.
    instr.unisonSpread = std::isfinite(spread) ? spread : 0.05f;
    for (int32_t i = 0; i < channels; ++i) {
        const int32_t c = m_in.readInt32();
        if (i == 0) instr.setMidiChannel(std::clamp(c, 0, 15) + 1);
    }
    // Every snapshot is reset, and only the first m are read, so the entries beyond m keep their
    // defaults.
    const int32_t m = v >= kVerStoredCounts ? readCount(kSnapshots) : kSnapshots;
    for (int32_t i = 0; i < kSnapshots; ++i) {
        KSnapshot& s = instr.snapshots[i];
        s = KSnapshot{};
        if (i >= m) continue;
        s.name = m_in.readStr();
        const int32_t word = m_in.readInt32();
        if (v < kVerUnisonSnapshots) {
            s.stored = word != 0;
            continue;
        }
        // From version 197 each word packs four fields. The low 16 bits times 0.0005 give the
        // spread, bits 16-23 the unison count, bits 24-29 the guaranteed count and bits 30-31 the
        // stored flag. For example, 0x42030064 gives spread 0.05, unison 3, guaranteed 2 and
        // stored, within kMaxVoices.
        const uint32_t w = static_cast<uint32_t>(word);
        s.spread = static_cast<float>(w & 0xFFFF) * 0.0005f;
        s.unison = std::clamp(static_cast<int32_t>((w >> 16) & 0xFF), 1, kMaxVoices);
        s.guaranteed = std::clamp(static_cast<int32_t>((w >> 24) & 0x3F), 1, kMaxVoices);
        s.stored = (w >> 30) != 0;
    }
    instr.programMapPresent = false;
    instr.programMap.fill(-1);
    // A nonzero word means a full program map follows. Entries outside 0..kSnapshots-1 become -1,
    // meaning no snapshot.
    if (v >= kVerUnisonSnapshots && m_in.readInt32() != 0) {
        instr.programMapPresent = true;
        for (int32_t& entry : instr.programMap) {
            const int32_t p = m_in.readInt32();
            entry = (p >= 0 && p < kSnapshots) ? p : -1;
        }
    }
    if (v >= kVerEnsemblePanel) m_in.readPoint(node.panelInsert.x, node.panelInsert.y);
    m_voices.push_back({&instr, packed});
}

// The kind must be a known port kind. Containers never keep an engine index. Each wire is a child
// and output pair queued with this port's address for readChildren to resolve. Without a list the
// pairs are read and dropped.
void KStructReader::readInPort(KSModul& node, KInPort& port, int32_t v,
                               std::vector<PendingWire>* wires) {
    expectTag("KInPort");
    port.kind = m_in.readInt32();
    if (!isPortKind(port.kind)) invalid();
    const int32_t index = m_in.readInt32();
    port.index = node.isContainer() ? kNoIndex : std::min(index, 0);
    const int32_t count = readCount(kMaxWires);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t child = m_in.readInt32();
        const int32_t out = m_in.readInt32();
        if (wires) wires->push_back({&port, child, out});
    }
    if (v < kVerPanelStyles) m_in.readInt32(), m_in.readInt32(), m_in.readInt32();
    // Only the low byte of the flags word is kept, and its follow bits decide whether a label and
    // a description follow.
    port.flags = static_cast<uint8_t>(m_in.readInt32() & 0xFF);
    if (!(port.flags & kPortLabelFollows)) port.label = m_in.readStr();
    if (!(port.flags & kPortDescFollows)) port.desc = m_in.readStr();
    expectEnd();
}

void KStructReader::readOutPort(KSModul& node, KOutPort& port, int32_t v) {
    expectTag("KOutPort");
    port.kind = m_in.readInt32();
    if (!isPortKind(port.kind)) invalid();
    const int32_t index = m_in.readInt32();
    port.index = node.isContainer() ? kNoIndex : index;
    if (v < kVerPanelStyles) m_in.readInt32(), m_in.readInt32(), m_in.readInt32();
    port.flags = static_cast<uint8_t>(m_in.readInt32() & 0xFF);
    if (!(port.flags & kPortLabelFollows)) {
        port.label = m_in.readStr();
        // Labels stored for in-terminals and SelPolyAT outputs are read but discarded.
        if (node.isInTerminal() || (node.group == kGroupSource && node.type == kSourceSelPolyAT))
            port.label = TStr();
    }
    if (!(port.flags & kPortDescFollows)) port.desc = m_in.readStr();
    // Gate outputs are always the poly event kind, whatever the file stored.
    if (node.group == kGroupSource && node.type == kSourceGate) port.kind = kPortEventPoly;
    expectEnd();
}

// Binds the node to its type record when one exists. It then turns poly-kind terminals directly
// inside an instrument into their mono kinds, including every port.
void KStructReader::bindNode(KSModul& node) {
    if (const KModType* rec = findModType(node.group, node.type)) node.bindLoaded(*rec);
    // Terminals of an instrument are the mono kinds' types with mono ports (as when
    // placed), whatever number the file used.
    if (node.isTerminal() && node.parent && node.parent->isInstrument() && isPolyKind(node.type)) {
        node.type = monoKind(node.type);
        node.mono = 1;
        for (int32_t k = 0; k < node.inCount(); ++k)
            node.in(k)->kind = monoKind(node.in(k)->kind);
        for (int32_t k = 0; k < node.outCount(); ++k)
            node.out(k)->kind = monoKind(node.out(k)->kind);
    }
    // Ports the binding did not reach keep no engine index from the file: an output
    // beyond the type's slots (only Audio In/Out, repaired after the read) writes no
    // state word.
    if (!node.modType || node.modType != findModType(node.group, node.type))
        for (int32_t i = 0; i < node.outCount(); ++i)
            node.out(i)->index = kNoIndex;
}

// Runs after the whole read, so the holder entries removed by readSubtreeInto are never applied.
// Clearing the queue makes a second call do nothing.
void KStructReader::applyVoiceSettings() {
    for (const PendingVoices& p : m_voices) {
        int32_t voices, unison, guaranteed;
        unpackVoices(p.packed, voices, unison, guaranteed);
        p.instr->setVoices(voices, unison, guaranteed);
    }
    m_voices.clear();
}
