// Writing version-200 structure files, and saving them safely.
//
// The writer writes exactly the items version 200 reads, in the reader's order, so
// that a file read and written again comes out byte for byte the same. Items the
// reader skips are written as 0 (or empty texts), never as stale values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/file.h"
#include "base/inout.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modtype.h"
#include "mod/noderecording.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/structfile.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"
#include "samples/audiofilebuf.h"

// The heading texts carry a $1 placeholder that is filled in where the messages are raised;
// msgStructNewer also carries $2.
TParamStr msgStructReadHeading("Error while reading file $1:");
TParamStr msgStructReadTempHeading("Error while reading temporary file $1:");
// The plain and the Module form that the reader receives as its `notValid` message.
TParamStr msgStructNotValid("Not a valid $1 file.");
TParamStr msgStructNotValidModule("Not a valid $1 Module file.");
TParamStr msgStructNewer(
    "This file was created by a newer version of $2 ($1).\nPlease get a software update!");
TParamStr msgTooManyModulesPerMacro("Too many modules. Maximum per Macro: $1.");
TParamStr msgAudioInOutInMacros("Audio Ins/Outs inside of macros\nor instruments are no longer "
                                "supported.\nInvalid Audio Outs have been deleted.");
TParamStr msgAudioInOutTooWide(
    "The Audio In/Out in the loaded ensemble has more\ninputs/outputs than the active Audio "
    "In/Out.\nImpossible wires have been deleted.");
TParamStr msgOldTapedeckRange(
    "Warning. You are opening an old ensemble which contains\na Tapedeck module. The full scale "
    "range was greater in\nthe old version of Quarvel (-4.096 ... 4.096).\nIt is now -1 ... 1, "
    "so you may need to reduce\nthe record level to avoid clipping.");
TParamStr msgOldNoLevelFader(
    "Warning. You are opening an old ensemble without\nan Audio-Out level fader. The full scale "
    "range for\nAudio-Out was greater in the old version of\nQuarvel (-4.096 ... 4.096). It is "
    "now -1 ... 1, so you\nmay need to reduce the output signal level to avoid clipping.");

// The current version always reports the fixed text; any other number is split into its three
// decimal digits, for example 123 gives 1 / 100 = 1, (123 / 10) % 10 = 2 and 123 % 10 = 3, so
// "1.2.3".
TStr structVersionText(int32_t v) {
    if (v == kStructFileVersion) return TStr("2.0.3");
    return TStr::format("%d.%d.%d", v / 100, (v / 10) % 10, v % 10);
}

// --- Seams -----------------------------------------------------------------------------

namespace {

// Both seams start empty, and the built-in behaviour applies until a setter installs a handler.
ISampleRecords* gSampleRecords = nullptr;
IEngineFileSettings* gEngineSettings = nullptr;
// Holds the settings while no engine access is installed, so that applyEngineFileSettings followed
// by currentEngineFileSettings returns what a read stored.
KEngineFileSettings gStoredEngineSettings;

} // namespace

// Passing null removes the handler, and sampleRecords falls back to the node-owned maps.
void setSampleRecords(ISampleRecords* handler) {
    gSampleRecords = handler;
}

ISampleRecords& sampleRecords() {
    return gSampleRecords ? *gSampleRecords : nodeSampleRecords();
}

void setEngineFileSettings(IEngineFileSettings* access) {
    gEngineSettings = access;
}

// With no access installed, the ensemble record writes whatever was last applied, or the
// default-constructed settings if nothing was applied.
KEngineFileSettings currentEngineFileSettings() {
    return gEngineSettings ? gEngineSettings->get() : gStoredEngineSettings;
}

void applyEngineFileSettings(const KEngineFileSettings& settings) {
    if (gEngineSettings)
        gEngineSettings->set(settings);
    else
        gStoredEngineSettings = settings;
}

// A snapshot flag of 0 counts as taking part; with any other value, source() leaves the button's
// count and table out of its record.
bool buttonStoresSnapshots(const KSModul& node) {
    return node.snapshotFlag == 0;
}

// --- Writer ----------------------------------------------------------------------------

namespace {

// These bits are cleared from every node's flag word before it is written.
constexpr uint32_t kTransientFlags = kModUnreached | kModForcedSink;

// Writes records in the reader's order. When m_restoring is set, it adds the document id to the
// ensemble record and each node's file id to the end of its record.
class TStructWriter {
  public:
    TStructWriter(TInOut& out, bool restoring) : m_out(out), m_restoring(restoring) {
        // Set once here, so every multi-byte value after it is little-endian whatever the host
        // order.
        m_out.setByteOrder(TInOut::kLittleEndian);
    }

    void preamble() {
        // A fixed five-byte lead-in, written before every other item.
        const uint8_t p[5] = {':', 1, 1, 0, 0};
        m_out.writeBytes(p, 5);
    }

    void ensemble(const KEnsemble& doc) {
        tag("KEnsemble");
        // The version sits above a zero low byte.
        m_out.writeInt32(kStructFileVersion << 8);
        m_out.writeStr("Ensemble");
        m_out.writeInt32(doc.sampleRate);
        const KEngineFileSettings s = currentEngineFileSettings();
        m_out.writeInt32(s.controlRate);
        m_out.writeInt32(s.externalSync);
        m_out.writeFloat(s.tempo);
        // Only restore files carry the document id, so the record is one word longer in that case.
        if (m_restoring) m_out.writeInt32(doc.documentId);
        end();
    }

    // `top`: the subtree's top node, whose input wires come from outside the file.
    void subtree(const KSModul& node, bool top) {
        // Pre-order: a node's record and all its port records come before any of its children, and
        // each child is written the same way with `top` false.
        record(node);
        for (int32_t i = 0; i < node.inCount(); ++i)
            inPort(*node.in(i), top);
        for (int32_t i = 0; i < node.outCount(); ++i)
            outPort(*node.out(i));
        for (int32_t i = 0; i < node.childCount(); ++i)
            subtree(*node.child(i), false);
    }

  private:
    // The layout is '[', the name length as four bytes with the lowest byte first (fixed here, not
    // left to m_out), the name itself, then the word 1 in the same order. "KSModul" gives 1 + 4 +
    // 7 + 4 = 16 bytes. The 32-byte buffer fits names of up to 23 characters.
    void tag(const char* name) {
        const uint32_t n = static_cast<uint32_t>(std::strlen(name));
        uint8_t bytes[32];
        bytes[0] = '[';
        for (int i = 0; i < 4; ++i)
            bytes[1 + i] = static_cast<uint8_t>(n >> (8 * i));
        std::memcpy(bytes + 5, name, n);
        const uint8_t one[4] = {1, 0, 0, 0};
        std::memcpy(bytes + 5 + n, one, 4);
        m_out.writeBytes(bytes, static_cast<int>(9 + n));
    }
    // Closes the tag that was opened last; every record writer pairs one tag with one end.
    void end() { m_out.writeByte(']'); }
    void point(const TPnt& p) { m_out.writePoint(p.x, p.y); }
    void rect(const TArea& r) { m_out.writeRect(r.left, r.top, r.right, r.bottom); }

    // The "Module" text appears only in the first node record a writer produces, which is the
    // subtree's top node.
    void record(const KSModul& node) {
        tag("KSModul");
        m_out.writeInt32(kStructFileVersion << 8);
        if (m_first) m_out.writeStr("Module");
        m_first = false;
        m_out.writeInt32(node.pos.x);
        m_out.writeInt32(node.pos.y);
        // 0.23 is read as "Sawtooth" (an old number); a node of that number is a
        // macro and is stored as one.
        const bool oldMacroNumber = node.group == kGroupBasic && node.type == kBasicOldMacro;
        // Terminals 0 and 2 are read as the poly numbers 1 and 3 with the mono flag;
        // inside an instrument the reader turns them back.
        const bool monoTerminal = node.isTerminal() && (node.type == 0 || node.type == 2);
        const bool inInstrument = node.parent && node.parent->isInstrument();
        m_out.writeInt32(oldMacroNumber ? kGroupMacro : node.group);
        // A mono terminal outside an instrument is written with its type raised by one, and its
        // mono word is 1 in all cases. Example: type 2 at ensemble level is written as 3 with mono
        // 1, while inside an instrument it stays 2 with mono 1.
        m_out.writeInt32(oldMacroNumber ? 0 : node.type + (monoTerminal && !inInstrument));
        m_out.writeInt32(node.terminalNo);
        m_out.writeInt32(node.inCount());
        m_out.writeInt32(node.outCount());
        m_out.writeInt32(node.eventOutputs);
        m_out.writeInt32(node.inputPointers);
        m_out.writeInt32(node.stateWords);
        m_out.writeInt32(node.childCount());
        m_out.writeInt32(node.mono || monoTerminal ? 1 : 0);
        // Bits the reader sets or clears by itself are written as it leaves them.
        uint32_t flags = (node.flags & ~kTransientFlags) | kModInactive;
        // Instrument nodes always leave with the show-in-ensemble bit set and the
        // show-in-instrument bit cleared.
        if (node.isInstrument()) flags = (flags | kModShowInEnsemble) & ~kModShowInInstr;
        m_out.writeInt32(static_cast<int32_t>(flags));
        // Containers alone store both view scrolls and rectangles, the window words and the panel
        // words, followed by four empty texts.
        if (node.isContainer()) {
            point(node.structScroll);
            rect(node.structRect);
            point(node.panelScroll);
            rect(node.panelRect);
            m_out.writeInt32(node.windowState[0]);
            m_out.writeInt32(node.windowState[1]);
            m_out.writeInt32(node.panelOption);
            m_out.writeInt32(node.panelWords[0]);
            m_out.writeInt32(node.panelWords[1]);
            for (int i = 0; i < 4; ++i)
                m_out.writeStr(TStr());
        }
        // When a text's follow bit is set, the text is left out of the record rather than written
        // empty.
        if (!(flags & kModLabelFollows)) m_out.writeStr(node.label);
        if (!(flags & kModDescFollows)) m_out.writeStr(node.desc);

        // A type missing from the table counts as having no panel, so neither the style word nor
        // the graph points are written.
        const KModType* rec = findModType(node.group, node.type);
        const int32_t kind = rec ? rec->panelKind : kPanelNone;
        const bool styled = kind != kPanelNone;
        if (styled) m_out.writeInt32(node.ctrlStyle);
        const bool graph =
            kind == kPanelGraph || (node.group == kGroupBasic && node.type == kBasicScope);
        // The size and positions are written only for graphs (or the Scope) that have a style and
        // are neither switches nor containers.
        if (graph && styled && !node.isSwitch() && !node.isContainer()) {
            point(node.ctrlSize);
            point(node.panelPos);
            point(node.ensPanelPos);
        }
        typeData(node);
        // An instrument node without its own instrument data writes no instrument block.
        if (node.isInstrument() && node.ownInstr()) instrument(node, *node.ownInstr());
        if (m_restoring) m_out.writeInt32(node.fileId);
        end();
    }

    // Switches and all source-group nodes take the source layout. Other non-basic groups add
    // nothing, and basic types that match no branch below add nothing either.
    void typeData(const KSModul& node) {
        const int32_t t = node.type;
        if (node.isSwitch() || node.group == kGroupSource) {
            source(node);
            return;
        }
        if (node.group != kGroupBasic) return;
        if (t >= kBasicMidiOutController && t <= kBasicMidiOutPitchbend) {
            m_out.writeFloat(node.minValue);
            m_out.writeFloat(node.maxValue);
            // Only the MIDI-out types up to the polyphonic-aftertouch one carry parameter C.
            if (t <= kBasicMidiOutSelPolyAT) m_out.writeInt32(node.paramC);
        } else if ((t >= kBasicLamp1 && t <= kBasicMeter) || t == kBasicLevelLamp) {
            m_out.writeFloat(node.minValue);
            m_out.writeFloat(node.maxValue);
            point(node.panelPos);
            point(node.ensPanelPos);
        } else if (t == kBasicEventSmoother || t == kBasicAudioSmoother || t == kBasicClockOsc) {
            m_out.writeFloat(node.minValue);
            m_out.writeFloat(node.maxValue);
        } else if (isDelayOrScopeType(t)) {
            m_out.writeFloat(node.maxValue);
        } else if (isSamplePlayer(t)) {
            point(node.panelPos);
            point(node.ensPanelPos);
            sampleRecords().writeMap(node, m_out);
        } else if (t == kBasicTapedeck1 || t == kBasicTapedeck2) {
            point(node.panelPos);
            point(node.ensPanelPos);
            // A buffer bound to its recording file is stored as that file (length 0).
            const KNodeRecording* rec = node.recording();
            const bool bound = rec && rec->buffer.hasFile();
            // The length is written as 0 and followed by a name when the buffer is bound to a
            // file, or when the stored length is already 0. An unbound deck with a nonzero length
            // writes only that length.
            if (bound || node.maxValue == 0.0f) {
                m_out.writeFloat(0.0f);
                m_out.writeStr(bound ? rec->buffer.fileName() : node.fileName);
            } else {
                m_out.writeFloat(node.maxValue);
            }
        }
    }

    void source(const KSModul& node) {
        const int32_t t = node.type;
        const bool src = node.group == kGroupSource;
        const bool fader = src && t == kSourceFader;
        const bool button = src && t == kSourceButton;
        const bool controller = src && (t == kSourceController || t == kSourceSelPolyAT);
        int32_t c = node.paramC, d = node.paramD;
        // For panel controls, C becomes the MIDI number, and only the binding bits of D are
        // rebuilt, so the option bits 4 to 6 survive. The kind is masked to two bits: kind 5
        // shifts to 10, and 10 & 6 gives 2, which is kind 1.
        if (node.isPanelControl()) {
            c = node.midiNumber;
            d = (d & ~kBindingBits) | (node.midiRemote ? kBindingRemote : 0) |
                (node.midiKind << kBindingKindShift & kBindingKindMask) |
                (node.midiIncremental ? kBindingIncremental : 0);
        }
        m_out.writeFloat(node.minValue);
        m_out.writeFloat(node.maxValue);
        m_out.writeInt32(c);
        m_out.writeInt32(fader ? 0 : node.lowPos);
        m_out.writeInt32(fader ? 0 : node.highPos);
        m_out.writeInt32(node.snapshotFlag);
        m_out.writeInt32(d);
        m_out.writeInt32(node.currentPosition());
        point(node.panelPos);
        point(node.ensPanelPos);
        // The entry count comes first, then each entry clamped to 0 ... kPositions - 1. A missing
        // table writes zeros. A button that does not take part in snapshots writes neither the
        // count nor the table.
        if (node.isSwitch() || fader || button || controller) {
            if (!(button && !buttonStoresSnapshots(node))) {
                m_out.writeInt32(kPositions);
                const int32_t* table = node.snapshotTable();
                for (int32_t i = 0; i < kPositions; ++i)
                    m_out.writeInt32(table ? std::clamp(table[i], 0, kPositions - 1) : 0);
            }
        }
        if (fader || controller) m_out.writeDouble(node.resolution);
        // Switches outside the source group stop after the resolution step.
        if (!src) return;
        // Faders never store a value table; a missing table is written as zeros.
        if (!fader && ((t >= kSourceOldGate && t <= kSourceSelPolyAT) || t == kSourceProgram)) {
            const float* table = node.valueTable();
            for (int32_t i = 0; i < kPositions; ++i)
                m_out.writeFloat(table ? table[i] : 0.0f);
        }
        if (t == kSourceSync) {
            m_out.writeInt32(node.syncPeriod);
            m_out.writeInt32(node.syncPulse);
        }
    }

    void instrument(const KSModul& node, const KInstr& instr) {
        // Voices fill bits 0 to 7, unison bits 8 to 15 and guaranteed voices bits 16 to 31, each
        // masked first. Example: 8, 2, 4 gives 0x00040208.
        const uint32_t packed = static_cast<uint32_t>(instr.voices() & 0xFF) |
                                static_cast<uint32_t>(instr.unison() & 0xFF) << 8 |
                                static_cast<uint32_t>(instr.guaranteed() & 0xFFFF) << 16;
        m_out.writeInt32(static_cast<int32_t>(packed));
        m_out.writeInt32(instr.lowKey);
        m_out.writeInt32(instr.highKey);
        m_out.writeInt32(instr.sustainCtrl);
        m_out.writeInt32(instr.sostenutoCtrl);
        m_out.writeInt32(instr.transpose);
        m_out.writeInt32(instr.programRecallsSnapshot ? 1 : 0);
        m_out.writeFloat(instr.tune());
        m_out.writeFloat(instr.unisonSpread);
        m_out.writeInt32(instr.midiChannel());
        m_out.writeInt32(kSnapshots);
        for (const KSnapshot& s : instr.snapshots) {
            m_out.writeStr(s.name);
            // Spread is stored in steps of 0.0005, rounded and clamped to 0 ... 65535, and a
            // non-finite spread becomes 0. Example: 0.01 gives 20. Unison goes in bits 16 to 23,
            // guaranteed voices in bits 24 to 29, and the stored mark in bit 30.
            const double units = std::isfinite(s.spread) ? std::round(s.spread / 0.0005) : 0.0;
            const uint32_t word = static_cast<uint32_t>(std::clamp(units, 0.0, 65535.0)) |
                                  static_cast<uint32_t>(std::clamp(s.unison, 0, 255)) << 16 |
                                  static_cast<uint32_t>(std::clamp(s.guaranteed, 0, 63)) << 24 |
                                  (s.stored ? 1u << 30 : 0u);
            m_out.writeInt32(static_cast<int32_t>(word));
        }
        // The 128-entry program map follows only after a 1 word; otherwise the 0 word ends the
        // block before the panel insert point.
        m_out.writeInt32(instr.programMapPresent ? 1 : 0);
        if (instr.programMapPresent) m_out.writeInt32s(instr.programMap.data(), 128);
        point(node.panelInsert);
    }

    void inPort(const KInPort& port, bool top) {
        tag("KInPort");
        m_out.writeInt32(port.kind);
        m_out.writeInt32(port.index);
        // The top node of a subtree writes zero wires, because its sources lie outside the stream.
        const int32_t wires = top ? 0 : port.wireCount();
        m_out.writeInt32(wires);
        for (int32_t i = 0; i < wires; ++i) {
            // Numbers from the structure itself, not the cached ones.
            const KOutPort* source = port.wire(i).source;
            const KSModul* from = source->owner;
            // Each wire is stored as the source node's index among its parent's children (-1 for a
            // node without a parent), followed by the output's index on that node.
            m_out.writeInt32(from->parent ? from->parent->childIndex(from) : -1);
            m_out.writeInt32(from->outIndex(source));
        }
        texts(port.flags, port.label, port.desc);
        end();
    }

    void outPort(const KOutPort& port) {
        tag("KOutPort");
        m_out.writeInt32(port.kind);
        m_out.writeInt32(port.index);
        texts(port.flags, port.label, port.desc);
        end();
    }

    // The flag word is written first and tells the reader which of the two texts follow it.
    void texts(uint8_t flags, const TStr& label, const TStr& desc) {
        m_out.writeInt32(flags);
        if (!(flags & kPortLabelFollows)) m_out.writeStr(label);
        if (!(flags & kPortDescFollows)) m_out.writeStr(desc);
    }

    TInOut& m_out;
    bool m_restoring;
    bool m_first = true;
};

// "Backup of <name>" beside the target.
TStr backupPath(const TStr& path) {
    // The prefix is added after the last '/', so "songs/a.ens" becomes "songs/Backup of a.ens" and
    // "a.ens" becomes "Backup of a.ens". Other separators are not recognised.
    const char* s = path.c_str();
    const char* slash = std::strrchr(s, '/');
    const int cut = slash ? static_cast<int>(slash - s) + 1 : 0;
    return path.substring(0, cut) + "Backup of " + path.substring(cut);
}

// Copies the existing file (if any) to its backup, itself through a safe file.
void makeBackup(const TStr& path) {
    TFile original;
    try {
        // Any TError on opening is taken to mean there is no earlier file, and the save goes ahead
        // without a backup.
        original.openRead(path);
    } catch (const TError&) {
        return; // nothing to back up yet
    }
    TSafeFile backup;
    backup.createWrite(backupPath(path));
    uint8_t buf[65536];
    // Copies in 64 KiB blocks until a read returns 0, then commits the backup.
    for (size_t n; (n = original.read(buf, sizeof buf)) > 0;)
        backup.write(buf, n);
    backup.commit();
}

template <class Write> void saveSafely(const TStr& path, bool backups, Write&& write) {
    // The backup is taken before the target is opened, so it holds the previous contents. The
    // target is committed only after `write` returns, so an exception from `write` skips the
    // commit.
    if (backups) makeBackup(path);
    TSafeFile file;
    file.createWrite(path);
    write(file);
    file.commit();
}

} // namespace

void writeEnsemble(const KEnsemble& doc, TInOut& out) {
    TAudioFileBuf::beginSave(); // each shared sample is embedded once per file
    TStructWriter w(out, doc.restoring);
    w.preamble();
    w.ensemble(doc);
    // `true` drops the input wires of the top instrument.
    w.subtree(*doc.top(), true);
}

void writeModule(const KSModul& node, TInOut& out) {
    TAudioFileBuf::beginSave();
    // A node with no ensemble is written without restore ids.
    TStructWriter w(out, node.ensemble && node.ensemble->restoring);
    w.preamble();
    // Module files have no ensemble record; the preamble is followed directly by the node subtree.
    w.subtree(node, true);
}

void saveEnsemble(const KEnsemble& doc, const TStr& path) {
    // Backups are made whenever createBackups is nonzero.
    saveSafely(path, doc.createBackups != 0, [&](TInOut& out) { writeEnsemble(doc, out); });
}

void saveModule(const KSModul& node, const TStr& path) {
    // A node with no ensemble is saved without a backup.
    const bool backups = node.ensemble && node.ensemble->createBackups != 0;
    saveSafely(path, backups, [&](TInOut& out) { writeModule(node, out); });
}
