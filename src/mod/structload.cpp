// Loading structure files into a document: ensembles, instruments and macros, and
// pasting. Each load reads the whole stream into memory and parses it twice: first
// into a scratch document that has no engine (any refusal leaves the real document
// untouched), then into the real document inside one change bracket, after which the
// ensemble steps run (Audio In/Out merge, old full-scale conversion).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file.h"
#include "base/inout.h"
#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/structfile.h"
#include "mod/structreader.h"
#include "mod/structtypes.h"
#include "samples/audiofilebuf.h"

namespace {

// Ensembles up to this version had a full scale of -4.096 ... 4.096 (now -1 ... 1).
constexpr int32_t kLastWideFullScaleVersion = 142;
constexpr int32_t kPasteStep = 16; // pixels the paste position moves after each paste

// In-memory copy of the file whose early end is a format refusal, not a read error.
class TStructStream : public TMemInOut {
  public:
    TStructStream(const std::vector<uint8_t>& bytes, const TStr& name, const TParamStr& notValid)
        : TMemInOut(bytes.data(), bytes.size(), name), m_notValid(notValid) {}

  protected:
    [[noreturn]] void raiseReadError() override { raiseError(m_notValid); }

  private:
    const TParamStr& m_notValid;
};

std::vector<uint8_t> readAll(TInOut& in) {
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (size_t n; (n = in.read(buf, sizeof buf)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    return bytes;
}

std::vector<uint8_t> readFile(const TStr& path) {
    TFile file;
    file.openRead(path);
    return readAll(file);
}

const TParamStr& notValidMessage(bool module) {
    msgStructNotValid.setParam(1, msgDefaultCaption.text());
    msgStructNotValidModule.setParam(1, msgDefaultCaption.text());
    return module ? msgStructNotValidModule : msgStructNotValid;
}

// Raises the current error under the heading that names the file.
[[noreturn]] void raiseReadFailure(const KStructSource& source) {
    static TParamStr composed;
    TParamStr& heading = source.temporary ? msgStructReadTempHeading : msgStructReadHeading;
    heading.setParam(1, source.name);
    const TStr text = heading.expand() + "\n" + currentError().expand();
    composed.clearParams();
    composed.setText(text);
    raiseError(composed);
}

// A document with no engine, no audio port and no hold on the global sample-rate
// factor, for the first pass.
struct TScratch {
    KEnsemble doc{KEnsemble::KScratch{}};
    explicit TScratch(bool restoring) { doc.restoring = restoring; }
};

void resetInstr(KInstr& instr) {
    instr.lowKey = 0;
    instr.highKey = 127;
    instr.transpose = 0;
    instr.sustainCtrl = 64;
    instr.sostenutoCtrl = 66;
    instr.programRecallsSnapshot = false;
    instr.programMapPresent = false;
    instr.programMap.fill(-1);
    instr.unisonSpread = 0.05f;
    instr.snapshots.fill(KSnapshot{});
    instr.currentSnapshot = 0;
    instr.setMidiChannel(1);
    instr.setTune(0.0f);
    instr.setVoices(1, 1, 1);
}

// The top instrument as a new document has it, before a file is read into it.
void resetTop(KEnsemble& doc) {
    KSModul& top = *doc.top();
    const KSModul fresh(nullptr, nullptr);
    top.flags = kModInactive;
    top.label = fresh.label;
    top.desc = fresh.desc;
    top.pos = {};
    top.structRect = top.panelRect = TArea{};
    top.structScroll = top.panelScroll = TPnt{};
    top.windowState[0] = top.windowState[1] = 0;
    top.panelOption = 0;
    top.panelWords[0] = top.panelWords[1] = 0;
    top.panelPos = top.ensPanelPos = top.ctrlSize = top.panelInsert = TPnt{};
    top.ctrlStyle = 0;
    top.fileId = 0;
    resetInstr(*top.ownInstr());
}

// Removes the document's structure (each node leaves the engine first).
void clearDocument(KEnsemble& doc) {
    doc.endMonitor();
    KSModul& top = *doc.top();
    while (top.childCount() > 0)
        top.deleteChild(top.child(top.childCount() - 1));
    doc.audioIn = doc.audioOut = nullptr;
}

// Reads an ensemble stream into doc, whose structure is empty. Returns the top
// record's version.
int32_t readEnsembleInto(KEnsemble& doc, const std::vector<uint8_t>& bytes,
                         const KStructSource& source, bool real) {
    const TParamStr& notValid = notValidMessage(false);
    TStructStream in(bytes, source.name, notValid);
    KStructReader reader(doc, in, notValid, real);
    resetTop(doc);
    doc.readState = 0;
    reader.readPreamble();
    reader.readEnsembleRecord();
    if (doc.readState != 1) reader.invalid();
    if (real) doc.applyStoredSampleRate();
    reader.readSubtree(*doc.top());
    if (doc.readState != 2) reader.invalid();
    reader.applyVoiceSettings();
    doc.top()->ownInstr()->updateEffectiveTunes();
    return reader.firstNodeVersion;
}

// Reads a module stream as a new last child of container.
KSModul* readModuleInto(KSModul& container, const std::vector<uint8_t>& bytes,
                        const KStructSource& source, bool real) {
    KEnsemble& doc = *container.ensemble;
    const TParamStr& notValid = notValidMessage(false);
    TStructStream in(bytes, source.name, notValid);
    KStructReader reader(doc, in, notValid, real);
    auto* node = new KSModul(&doc, &container);
    if (!container.appendChild(node)) {
        delete node;
        reader.invalid();
    }
    doc.readState = 1;
    reader.readPreamble();
    reader.readSubtree(*node);
    if (doc.readState != 2 || node->isTerminal()) reader.invalid();
    reader.applyVoiceSettings();
    if (KInstr* own = node->ownInstr()) own->updateEffectiveTunes();
    return node;
}

struct TMergeCounts {
    int32_t children = 0, inTerminals = 0, outTerminals = 0;
};

// Reads a module stream and appends its top node's children to container.
TMergeCounts mergeInto(KSModul& container, const std::vector<uint8_t>& bytes,
                       const KStructSource& source, bool real) {
    KEnsemble& doc = *container.ensemble;
    const TParamStr& notValid = notValidMessage(true);
    TStructStream in(bytes, source.name, notValid);
    KStructReader reader(doc, in, notValid, real);
    auto holder = std::make_unique<KSModul>(&doc, &container);
    doc.readState = 1;
    reader.readPreamble();
    reader.readSubtreeInto(*holder, container);
    if (doc.readState != 2) reader.invalid();
    reader.applyVoiceSettings();
    return {reader.holderChildren, reader.holderInTerminals, reader.holderOutTerminals};
}

// The Audio In and Out belong to the top instrument alone. An instrument or macro
// read from a file (one saved from a top structure holds them) or pasted loses
// those it holds, and their wires with them: kept, they would be a second Audio
// Out, and every undo snapshot read back would move their wires onto the top's
// nodes, which wires cannot reach across containers. Returns how many went.
int32_t dropNestedAudioNodes(KSModul& container) {
    int32_t dropped = 0;
    for (int32_t i = 0; i < container.childCount();) {
        KSModul* c = container.child(i);
        c->loadMark = kLoadMarkNone;
        if (c->isAudioIn() || c->isAudioOut()) {
            container.deleteChild(c);
            ++dropped;
            continue;
        }
        if (c->isContainer()) dropped += dropNestedAudioNodes(*c);
        ++i;
    }
    return dropped;
}

// --- Audio In/Out merge ------------------------------------------------------------------

class TAudioMerge {
  public:
    explicit TAudioMerge(KEnsemble& doc) : m_doc(doc), m_top(*doc.top()) {
        const IAudioChannels* port = doc.audioPort();
        if (port && port->inputChannelCount() > 0) m_freshIn = m_top.createChild(0, 113);
        m_freshOut = m_top.createChild(0, 114);
        doc.audioIn = m_freshIn;
        doc.audioOut = m_freshOut;
    }

    void run() { visit(m_top); }

    bool deleted = false; // a misplaced legacy Audio Out was deleted
    bool dropped = false; // a wire had no place on the active Audio In/Out
    bool rewired = false; // wires were moved onto another node

  private:
    void visit(KSModul& container) {
        for (int32_t i = 0; i < container.childCount();) {
            KSModul* c = container.child(i);
            const int32_t mark = c->loadMark;
            c->loadMark = kLoadMarkNone;
            if (mark == kLoadMarkDelete) {
                container.deleteChild(c);
                deleted = true;
                continue;
            }
            if (mark == kLoadMarkMerge) {
                if (!adopt(*c)) {
                    moveWires(*c);
                    container.deleteChild(c);
                    continue;
                }
            } else if (c->isContainer()) {
                visit(*c);
            }
            ++i;
        }
    }

    // The read node replaces the fresh one when it is bound (its stored ports match
    // the port's record) and sits in the top instrument.
    bool adopt(KSModul& read) {
        const bool input = read.isAudioIn();
        KSModul*& fresh = input ? m_freshIn : m_freshOut;
        KSModul*& slot = input ? m_doc.audioIn : m_doc.audioOut;
        if (!read.modType || read.parent != &m_top) return false;
        if (fresh) {
            if (fresh->inCount() != read.inCount() || fresh->outCount() != read.outCount())
                return false;
            if (!input)
                for (int32_t i = 0; i < read.inCount(); ++i)
                    read.in(i)->flags = (read.in(i)->flags & ~kPortChannelOff) |
                                        (fresh->in(i)->flags & kPortChannelOff);
            m_top.deleteChild(fresh);
            fresh = nullptr;
        } else if (slot) {
            return false; // a second Audio In/Out: its wires go to the first
        }
        slot = &read;
        return true;
    }

    void moveWires(KSModul& read) {
        KSModul* target = read.isAudioIn() ? m_doc.audioIn : m_doc.audioOut;
        for (int32_t j = 0; j < read.outCount(); ++j) {
            KOutPort& out = *read.out(j);
            while (out.feedCount() > 0) {
                KInPort& in = *out.feed(0);
                in.disconnect(out);
                rewired = true;
                if (!target || j >= target->outCount() || !in.connect(*target->out(j)))
                    dropped = true;
            }
        }
        for (int32_t i = 0; i < read.inCount(); ++i) {
            KInPort& in = *read.in(i);
            while (in.wireCount() > 0) {
                KOutPort& source = *in.wire(0).source;
                in.disconnect(source);
                rewired = true;
                if (!target || i >= target->inCount() || !target->in(i)->connect(source))
                    dropped = true;
            }
        }
    }

    KEnsemble& m_doc;
    KSModul& m_top;
    KSModul* m_freshIn = nullptr;
    KSModul* m_freshOut = nullptr;
};

// --- Old full scale ----------------------------------------------------------------------

int32_t levelInput(const KSModul& out) {
    const KModType* rec = out.modType;
    if (!rec) return -1;
    for (int32_t i = 0; i < std::min(out.inCount(), rec->inputs->count); ++i)
        if (std::strcmp(rec->inputs->slots[i].label, "Lvl") == 0) return i;
    return -1;
}

// Lowers the Audio Out level faders by 12 dB. Returns the message to show, or null.
const TParamStr* convertOldFullScale(KEnsemble& doc) {
    bool adjusted = false, tapedeck = false;
    doc.forEachNode([&](KSModul* m) {
        if (m->group == 0 && (m->type == 80 || m->type == 81)) tapedeck = true;
        if (!m->isAudioOut()) return;
        const int32_t lvl = levelInput(*m);
        if (lvl < 0 || m->in(lvl)->wireCount() != 1) return;
        KSModul* f = m->in(lvl)->wire(0).source->owner;
        if (f->group != kGroupSource || f->type != 1) return;
        f->setRange(f->lowPos, f->highPos, f->minValue - 12.0f, f->maxValue - 12.0f, f->resolution);
        adjusted = true;
    });
    if (tapedeck) return &msgOldTapedeckRange;
    if (adjusted) {
        doc.setSaved(false);
        return nullptr;
    }
    return &msgOldNoLevelFader;
}

} // namespace

// --- Ensemble ----------------------------------------------------------------------------

void loadEnsemble(KEnsemble& doc, const TStr& path) {
    std::vector<uint8_t> bytes = readFile(path);
    TMemInOut in(bytes.data(), bytes.size(), path);
    loadEnsemble(doc, in, KStructSource{path, false});
}

void loadEnsemble(KEnsemble& doc, TInOut& stream, const KStructSource& source) {
    const std::vector<uint8_t> bytes = readAll(stream);
    try {
        TScratch scratch(doc.restoring);
        readEnsembleInto(scratch.doc, bytes, source, false);
    } catch (const TError&) {
        raiseReadFailure(source);
    }

    int32_t version = 0;
    bool deleted = false, dropped = false, rewired = false;
    try {
        KChangeBracket change(&doc);
        clearDocument(doc);
        version = readEnsembleInto(doc, bytes, source, true);
        TAudioMerge merge(doc);
        merge.run();
        deleted = merge.deleted;
        dropped = merge.dropped;
        rewired = merge.rewired;
    } catch (const TError&) {
        raiseReadFailure(source);
    }
    doc.setSaved(true);
    if (deleted)
        showMessage(msgAudioInOutInMacros);
    else if (dropped)
        showMessage(msgAudioInOutTooWide);
    else if (rewired)
        doc.setSaved(false);
    if (version <= kLastWideFullScaleVersion)
        if (const TParamStr* warning = convertOldFullScale(doc)) showMessage(*warning);
    // Samples the file names but that could not be loaded are reported, and the user
    // may point at them. Undo, redo and crash restore read the program's own snapshots
    // of a document whose samples were dealt with when it was opened.
    if (!doc.restoring) TAudioFileBuf::loadMissingSamples();
}

void clearEnsemble(KEnsemble& doc) {
    KChangeBracket change(&doc);
    clearDocument(doc);
    resetTop(doc);
}

// --- Instrument or macro -----------------------------------------------------------------

KSModul* loadModule(KSModul& container, const TStr& path, const KAnnounce& announce) {
    std::vector<uint8_t> bytes = readFile(path);
    TMemInOut in(bytes.data(), bytes.size(), path);
    return loadModule(container, in, KStructSource{path, false}, announce);
}

KSModul* loadModule(KSModul& container, TInOut& stream, const KStructSource& source,
                    const KAnnounce& announce) {
    const std::vector<uint8_t> bytes = readAll(stream);
    if (container.childCount() >= kMaxInsertable) {
        msgTooManyModulesPerMacro.setParam(1, TStr::format("%d", kMaxChildren));
        raiseError(msgTooManyModulesPerMacro);
    }
    KEnsemble& doc = *container.ensemble;
    try {
        TScratch scratch(doc.restoring);
        readModuleInto(*scratch.doc.top(), bytes, source, false);
    } catch (const TError&) {
        raiseReadFailure(source);
    }
    if (announce) announce();
    KSModul* node = nullptr;
    int32_t dropped = 0;
    {
        KChangeBracket change(&doc);
        const int32_t before = container.childCount();
        try {
            node = readModuleInto(container, bytes, source, true);
            if (container.childIndex(node) < 0) node = nullptr;
            if (node) dropped = dropNestedAudioNodes(*node);
        } catch (const TError&) {
            // Only reached when the engine refuses: the checked file cannot fail here.
            while (container.childCount() > before)
                container.deleteChild(container.child(container.childCount() - 1));
            raiseReadFailure(source);
        }
    }
    if (dropped > 0) showMessage(msgAudioInOutInMacros);
    return node;
}

// --- Paste -------------------------------------------------------------------------------

void mergeModuleFile(KSModul& container, TPnt& pastePos, TInOut& stream,
                     const KStructSource& source, const KAnnounce& announce) {
    const std::vector<uint8_t> bytes = readAll(stream);
    KEnsemble& doc = *container.ensemble;
    TMergeCounts counts;
    try {
        TScratch scratch(doc.restoring);
        counts = mergeInto(*scratch.doc.top(), bytes, source, false);
    } catch (const TError&) {
        raiseReadFailure(source);
    }
    if (container.childCount() + counts.children > kMaxChildren) {
        msgTooManyModulesPerMacro.setParam(1, TStr::format("%d", kMaxChildren));
        raiseError(msgTooManyModulesPerMacro);
    }
    if (counts.inTerminals > 0 && container.inCount() + counts.inTerminals > kMaxTerminals)
        raiseError(msgNoMoreInTerminals);
    if (counts.outTerminals > 0 && container.outCount() + counts.outTerminals > kMaxTerminals)
        raiseError(msgTooManyPorts);

    if (announce) announce();
    int32_t dropped = 0;
    {
        KChangeBracket change(&doc);
        const int32_t before = container.childCount();
        try {
            mergeInto(container, bytes, source, true);
        } catch (const TError&) {
            while (container.childCount() > before)
                container.deleteChild(container.child(container.childCount() - 1));
            raiseReadFailure(source);
        }
        // Top-left corner of the pasted nodes at the paste position.
        if (container.childCount() > before) {
            TPnt corner = container.child(before)->pos;
            for (int32_t i = before; i < container.childCount(); ++i) {
                corner.x = std::min(corner.x, container.child(i)->pos.x);
                corner.y = std::min(corner.y, container.child(i)->pos.y);
            }
            const auto shift = [](int32_t v, int32_t from, int32_t to) {
                return static_cast<int32_t>(
                    std::clamp<int64_t>(int64_t{v} - from + to, INT32_MIN, INT32_MAX));
            };
            for (int32_t i = before; i < container.childCount(); ++i) {
                TPnt& p = container.child(i)->pos;
                p.x = shift(p.x, corner.x, pastePos.x);
                p.y = shift(p.y, corner.y, pastePos.y);
            }
        }
        pastePos.x += kPasteStep;
        pastePos.y += kPasteStep;
        // An Audio In/Out the reader left unbound goes; pasted containers keep none.
        for (int32_t i = before; i < container.childCount();) {
            KSModul* c = container.child(i);
            c->loadMark = kLoadMarkNone;
            if ((c->isAudioIn() || c->isAudioOut()) && !c->modType) {
                container.deleteChild(c);
                continue;
            }
            if (c->isContainer()) dropped += dropNestedAudioNodes(*c);
            ++i;
        }
    }
    if (dropped > 0) showMessage(msgAudioInOutInMacros);
}
