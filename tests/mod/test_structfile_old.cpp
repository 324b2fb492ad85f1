// Structure files of old versions, built byte by byte from the documented layouts:
// sources and their value tables, the legacy ensemble record, the Audio In/Out merge,
// the old full-scale conversion; and hostile files.
#include <cmath>

#include "mod/structfile.h"
#include "mod/typenumbers.h"
#include "modfixture.h"
#include "test_structfile_util.h"

namespace {

constexpr uint32_t kTextsFollow = kModLabelFollows | kModDescFollows;

std::string tryLoad(KEnsemble& doc, const TFileBuilder& b) {
    return raisedText([&] {
        TMemInOut in(b.m.data(), b.m.size());
        loadEnsemble(doc, in, KStructSource{"old.ens", false});
    });
}

// Port records for every slot of a type (no wires unless given for one input).
void portsOf(TFileBuilder& b, int32_t v, const KModType& t, int32_t wiredInput = -1,
             std::pair<int, int> wire = {0, 0}) {
    for (int32_t p = 0; p < t.inputs->count; ++p) {
        std::vector<std::pair<int, int>> wires;
        if (p == wiredInput) wires.push_back(wire);
        b.inPort(v, t.inputs->slots[p].kind, 0, wires);
    }
    for (int32_t p = 0; p < t.outputs->count; ++p)
        b.outPort(v, t.outputs->slots[p].kind, 0);
}

const std::string kNotValid = "Error while reading file old.ens:\nNot a valid Quarvel Demo file.";

} // namespace

TEST(StructFileOld, SourceRecordsOfOldVersions) {
    // Version 110: a fader with a stored value table; version 95: a 1.2 source, which
    // becomes a mono "Gate" (1.6) with its table computed from minimum and maximum.
    const KModType* fader = findModType(1, 1);
    const KModType* gate = findModType(1, 6);
    ASSERT_TRUE(fader && gate);
    TFileBuilder b;
    b.preamble();
    b.ensemble(110, 44100 - 98);
    b.topInstrument(110, 2);

    b.moduleHead(110, false, 1, 1, fader->inputs->count, fader->outputs->count, kTextsFollow);
    // v110 < 120: no control style. Source data:
    b.f(-10.0f), b.f(10.0f), b.i(3);     // minimum, maximum, parameter C
    b.i(0), b.i(0);                      // fader: two ignored ints
    b.i(0);                              // snapshot flag
    b.i(1), b.i(9);                      // (v < 120) aftertouch kind, parameter D
    b.i(200);                            // current position: clamped to 127
    b.i(1);                              // (v < 120) learned flag
    b.i(16), b.i(20);                    // panel position
    for (int k = 0; k < kPositions; ++k) // snapshot positions, 128 before 142
        b.i(k == 5 ? 300 : k);
    for (int k = 0; k < kPositions; ++k) // value table: a fader before 120 stores it
        b.f(static_cast<float>(k) / 2.0f);
    b.end();
    portsOf(b, 110, *fader);

    // A version-95 record in a version-110 file: every node carries its own version.
    b.moduleHead(95, false, 1, 2, 0, 1, 0);
    b.s("Old gate");
    b.s("");
    b.f(0.0f), b.f(127.0f), b.i(0);
    b.i(0), b.i(0); // v < 97: two ignored ints
    b.i(0);         // snapshot flag
    b.i(0);         // v < 97: one ignored int
    b.i(64);
    b.i(0); // learned flag
    b.i(4), b.i(4);
    b.end();
    b.outPort(95, kPortEventMono, 0);

    KEnsemble doc;
    MessageCapture messages; // the old full-scale warning
    ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
    KSModul* f = doc.top()->child(0);
    EXPECT_FLOAT_EQ(f->minValue, -10.0f);
    EXPECT_EQ(f->paramC, 3);
    EXPECT_EQ(f->paramD, 9);
    // Before 120 the learned flag and the aftertouch kind have words of their own; the
    // number is parameter C.
    EXPECT_TRUE(f->midiRemote);
    EXPECT_EQ(f->midiKind, 1) << "polyphonic aftertouch";
    EXPECT_EQ(f->midiNumber, 3);
    EXPECT_FALSE(f->midiIncremental);
    EXPECT_EQ(f->currentPosition(), 127);
    EXPECT_EQ(f->snapshotTable()[5], 127);
    EXPECT_EQ(f->snapshotTable()[100], 100);
    EXPECT_FLOAT_EQ(f->valueTable()[9], 4.5f);
    EXPECT_EQ(f->ensPanelPos, (TPnt{16, 20})); // before 190: the panel position
    EXPECT_EQ(doc.sampleRate, 44100);          // before 143: code + 98

    KSModul* g = doc.top()->child(1);
    EXPECT_EQ(g->type, 6);
    EXPECT_EQ(g->mono, 1);
    EXPECT_EQ(std::string(g->label.c_str()), "Old gate");
    EXPECT_EQ(g->out(0)->kind, kPortEventPoly);
    for (int k : {0, 1, 64, 127})
        EXPECT_FLOAT_EQ(g->valueTable()[k], static_cast<float>(k)) << k;
    // Before 190, controls of the top instrument are shown on the ensemble panel.
    EXPECT_TRUE(f->flags & kModShowInEnsemble);
    EXPECT_TRUE(f->flags & kModShowInInstr);
}

TEST(StructFileOld, LegacyEnsembleRecord) {
    // Version 96: two instruments in the ensemble record; the second is discarded.
    TFileBuilder b;
    b.preamble();
    b.tag("KEnsemble");
    b.i(TFileBuilder::header(96, 2));
    for (int instr = 0; instr < 2; ++instr) {
        b.i(4 | (2 << 8)), b.i(36), b.i(96), b.i(64), b.i(66);
        b.i(2), b.i(instr == 0 ? 9 : 3), b.i(0); // two channel entries, the first counts
        b.s("ignored");
        for (int k = 0; k < kSnapshots; ++k)
            b.s(k == 2 && instr == 0 ? "second" : "");
    }
    b.end();
    b.topInstrument(96, 0);
    KEnsemble doc;
    MessageCapture messages;
    ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
    KInstr& instr = *doc.top()->ownInstr();
    EXPECT_EQ(instr.voices(), 4);
    EXPECT_EQ(instr.unison(), 2);
    EXPECT_EQ(instr.lowKey, 36);
    EXPECT_EQ(instr.highKey, 96);
    EXPECT_EQ(instr.midiChannel(), 9);
    EXPECT_EQ(std::string(instr.snapshots[2].name.c_str()), "second");
    EXPECT_TRUE(instr.snapshots[100].stored); // before 97 every snapshot counts as stored
}

TEST(StructFileOld, FullScaleLowersTheLevelFader) {
    TestPort port(0, 2);
    const KModType* out = audioOutModType(2);
    const KModType* fader = findModType(1, 1);
    ASSERT_TRUE(out && fader);
    int32_t lvl = -1;
    for (int32_t p = 0; p < out->inputs->count; ++p)
        if (std::string(out->inputs->slots[p].label) == "Lvl") lvl = p;
    ASSERT_GE(lvl, 0);

    TFileBuilder b;
    b.preamble();
    b.ensemble(142, 1106 - 98);
    b.topInstrument(142, 2);
    b.moduleHead(142, false, 1, 1, fader->inputs->count, fader->outputs->count, kTextsFollow);
    b.i(kStyleFader);                         // control style
    b.f(-30.0f), b.f(0.0f), b.i(0);           // minimum, maximum, parameter C
    b.i(0), b.i(0), b.i(0), b.i(0), b.i(100); // ignored x2, snapshot flag, D, position
    b.i(0), b.i(0);                           // panel position
    b.i(0);                                   // snapshot count
    b.m.writeDouble(0.0);                     // resolution
    b.end();
    portsOf(b, 142, *fader);
    b.moduleHead(142, false, 0, 114, out->inputs->count, out->outputs->count, kTextsFollow);
    b.end();
    portsOf(b, 142, *out, lvl, {0, 0});

    KEnsemble doc;
    doc.setAudioPort(&port);
    MessageCapture messages;
    ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
    KSModul* f = doc.top()->child(0);
    EXPECT_FLOAT_EQ(f->minValue, -42.0f);
    EXPECT_FLOAT_EQ(f->maxValue, -12.0f);
    EXPECT_FLOAT_EQ(f->valueTable()[127], -12.0f);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(doc.saved());
    // The read Audio Out replaced the fresh one and keeps its wire.
    ASSERT_EQ(doc.audioOut, doc.top()->child(1));
    EXPECT_EQ(doc.audioOut->in(lvl)->wire(0).source, f->out(0));
    EXPECT_EQ(doc.top()->childCount(), 2);
}

TEST(StructFileOld, WiderAudioOutLosesImpossibleWires) {
    TestPort port(0, 2);
    const KModType* out = audioOutModType(2);
    const KModType* sine = findModType(0, 140);
    ASSERT_TRUE(out && sine);
    const int32_t wide = out->inputs->count + 1;
    TFileBuilder b;
    b.preamble();
    b.ensemble(200, 44100);
    b.topInstrument(200, 2);
    b.moduleHead(200, false, 0, 140, sine->inputs->count, sine->outputs->count, kTextsFollow);
    b.end();
    portsOf(b, 200, *sine);
    b.moduleHead(200, false, 0, 114, wide, 0, kTextsFollow);
    b.end();
    for (int32_t p = 0; p < wide; ++p) {
        std::vector<std::pair<int, int>> wires;
        if (p == 2 || p == wide - 1) wires.push_back({0, 0});
        b.inPort(200, kPortAudioMono, 0, wires);
    }
    KEnsemble doc;
    doc.setAudioPort(&port);
    MessageCapture messages;
    ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "The Audio In/Out in the loaded ensemble has more\ninputs/outputs "
                                 "than the active Audio In/Out.\nImpossible wires have been "
                                 "deleted.");
    // The read node is gone; the fresh Audio Out took the wire it has room for.
    ASSERT_EQ(doc.top()->childCount(), 2);
    ASSERT_EQ(doc.audioOut, doc.top()->child(1));
    EXPECT_EQ(doc.audioOut->inCount(), out->inputs->count);
    EXPECT_EQ(doc.audioOut->in(2)->wireCount(), 1);
    EXPECT_EQ(doc.top()->child(0)->out(0)->feedCount(), 1);
}

TEST(StructFileOld, BigEndianFilesReadTheSame) {
    KEnsemble little, big;
    for (bool bigEndian : {false, true}) {
        TFileBuilder b;
        b.preamble(bigEndian);
        b.ensemble(200, 48000);
        b.topInstrument(200, 1, 7, 0.5f);
        b.moduleHead(200, false, 0, 140, 0, 0, kTextsFollow);
        b.end();
        ASSERT_EQ(tryLoad(bigEndian ? big : little, b), "(nothing raised)");
    }
    EXPECT_EQ(big.sampleRate, 48000);
    EXPECT_EQ(big.top()->ownInstr()->midiChannel(), 7);
    EXPECT_FLOAT_EQ(big.top()->ownInstr()->tune(), 0.5f);
    EXPECT_EQ(ensembleBytes(big), ensembleBytes(little));
}

TEST(StructFileOld, RestoringFilesCarryIdentifiers) {
    KEnsemble doc;
    doc.restoring = true;
    doc.documentId = 77;
    KSModul* sine = add(doc.top(), types::kSine);
    sine->fileId = 12;
    const std::vector<uint8_t> bytes = ensembleBytes(doc);

    KEnsemble back;
    back.restoring = true;
    TMemInOut in(bytes.data(), bytes.size());
    loadEnsemble(back, in, KStructSource{"undo", true});
    EXPECT_EQ(back.documentId, 77);
    EXPECT_EQ(back.top()->child(0)->fileId, 12);
    EXPECT_EQ(ensembleBytes(back), bytes);

    // Read without the restoring flag, the same file is out of step and refused.
    KEnsemble plain;
    TMemInOut again(bytes.data(), bytes.size());
    EXPECT_EQ(raisedText([&] {
                  loadEnsemble(plain, again, KStructSource{"undo", true});
              }),
              "Error while reading temporary file undo:\nNot a valid Quarvel Demo file.");
}

TEST(StructFileOld, HostileCountsAndNestingAreRefused) {
    struct Case {
        const char* what;
        TFileBuilder file;
    };
    std::vector<Case> cases(4);
    // 101 children in the top instrument.
    cases[0].what = "children";
    cases[0].file.preamble();
    cases[0].file.ensemble(200, 44100);
    cases[0].file.topInstrument(200, 101);
    // 21 input ports on a macro.
    cases[1].what = "ports";
    cases[1].file.preamble();
    cases[1].file.ensemble(200, 44100);
    cases[1].file.topInstrument(200, 1);
    cases[1].file.containerHead(200, false, 4, 21, 0, 0);
    cases[1].file.end();
    // More ports on a Sine than its type has.
    cases[2].what = "module ports";
    cases[2].file.preamble();
    cases[2].file.ensemble(200, 44100);
    cases[2].file.topInstrument(200, 1);
    cases[2].file.moduleHead(200, false, 0, 140, 19, 0, kTextsFollow);
    cases[2].file.end();
    // Macros nested far deeper than any structure.
    cases[3].what = "nesting";
    cases[3].file.preamble();
    cases[3].file.ensemble(200, 44100);
    cases[3].file.topInstrument(200, 1);
    for (int depth = 0; depth < 5000; ++depth) {
        cases[3].file.containerHead(200, false, 4, 0, 0, 1);
        cases[3].file.end();
    }
    for (Case& c : cases) {
        KEnsemble doc;
        EXPECT_EQ(tryLoad(doc, c.file), kNotValid) << c.what;
        EXPECT_EQ(doc.top()->childCount(), 0) << c.what;
    }
}

// Every layout threshold of the top instrument's record: the record is written at the
// version that adds a field and at the one before, each item carrying a value of its
// own, and the field read must be the written value from the threshold on and the
// default (or the old form's conversion) below it. A threshold off by one reads the
// items after it out of place, so the checks of the later fields catch that too.
namespace {

// A top instrument record of version v whose items carry values to recognise.
void markedTopInstrument(TFileBuilder& b, int32_t v) {
    b.tag("KSModul");
    b.i(TFileBuilder::header(v));
    if (v >= 101) b.s("Module");
    b.i(0), b.i(0), b.i(9), b.i(0);
    b.i(-1), b.i(0);
    if (v < 120) b.i(0), b.i(0), b.i(0);
    b.i(0);
    if (v < 120) b.i(0);
    b.i(0);
    if (v < 120) b.i(0);
    b.i(0), b.i(0), b.i(0);
    if (v < 120) b.i(0), b.i(0);
    b.i(0);
    b.i(kTextsFollow);
    if (v < 120) b.i(0);
    if (v >= 157) {
        b.i(31), b.i(32), b.i(41), b.i(42), b.i(43), b.i(44); // structure scroll and rect
        b.i(51), b.i(52), b.i(61), b.i(62), b.i(63), b.i(64); // panel scroll and rect
    } else {
        for (int32_t g : {141, 142, 143, 144, 145, 146, 147, 148})
            b.i(g);
    }
    if (v >= 192) b.i(5), b.i(6);
    if (v >= 195) b.i(7);
    if (v >= 200) b.i(8), b.i(9), b.s(""), b.s(""), b.s(""), b.s("");
    if (v >= 122) b.i(110);
    // Instrument data.
    b.i(1), b.i(0), b.i(127), b.i(64), b.i(66);
    if (v < 197) b.i(1);
    b.i(0), b.i(0);
    if (v >= 144) b.f(0.5f);
    if (v >= 145) b.f(0.25f);
    b.i(3); // MIDI channel 4 (stored and held 0-based)
    if (v >= 142)
        b.i(0);
    else
        for (int k = 0; k < kSnapshots; ++k)
            b.s(""), b.i(0);
    if (v >= 197) b.i(0);
    if (v >= 190) b.i(11), b.i(12);
    b.end();
}

} // namespace

TEST(StructFileOld, EveryThresholdOfTheInstrumentRecord) {
    const struct {
        int32_t version;
        const char* adds;
        bool (*read)(const KSModul& top); // the field holds the written value
    } thresholds[] = {
        {144, "the instrument's tune",
         [](const KSModul& t) { return t.ownInstr()->tune() == 0.5f; }},
        {145, "the unison spread",
         [](const KSModul& t) { return t.ownInstr()->unisonSpread == 0.25f; }},
        {157, "window rectangles and scrolls",
         [](const KSModul& t) {
             return t.structScroll == TPnt{31, 32} && t.structRect.left == 41 &&
                    t.panelRect.bottom == 64;
         }},
        {190, "the panel's insert position",
         [](const KSModul& t) {
             return t.panelInsert == TPnt{11, 12};
         }},
        {192, "the window states",
         [](const KSModul& t) { return t.windowState[0] == 5 && t.windowState[1] == 6; }},
        {195, "the panel option", [](const KSModul& t) { return t.panelOption == 7; }},
        {197, "one channel and the program map",
         [](const KSModul& t) { return t.ownInstr()->midiChannel() == 3; }},
        {200, "the panel words",
         [](const KSModul& t) { return t.panelWords[0] == 8 && t.panelWords[1] == 9; }},
    };
    for (const auto& c : thresholds)
        for (const int32_t v : {c.version - 1, c.version}) {
            SCOPED_TRACE(testing::Message() << c.adds << ", version " << v);
            TFileBuilder b;
            b.preamble();
            b.ensemble(std::max(v, 151), 44100);
            markedTopInstrument(b, v);
            KEnsemble doc;
            MessageCapture messages;
            ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
            const KSModul& top = *doc.top();
            if (c.version != 197) {
                EXPECT_EQ(c.read(top), v >= c.version);
            }
            // Whatever the version, the items of the record are read in their places.
            EXPECT_EQ(top.ownInstr()->midiChannel(), 3);
            EXPECT_EQ(top.ownInstr()->tune(), v >= 144 ? 0.5f : 0.0f);
            EXPECT_EQ(top.ownInstr()->unisonSpread, v >= 145 ? 0.25f : 0.05f);
            EXPECT_EQ(top.panelInsert == (TPnt{11, 12}), v >= 190);
            if (v < 157) {
                EXPECT_EQ(top.structRect.left, 141 - 12);
                EXPECT_EQ(top.structRect.top, 142 - 57);
                EXPECT_EQ(top.panelRect.top, 146 - 31);
            }
            if (v < 192) {
                EXPECT_EQ(top.windowState[0], 0);
                EXPECT_EQ(top.windowState[1], 1) << "the top instrument's window shows";
            }
        }
}

// The same for a MIDI controller source (its record carries most of the source
// thresholds) and for the ensemble record: each item carries a value of its own, so a
// threshold off by one either loses a field or reads the later ones out of place.
namespace {

constexpr int32_t kMarkedCount = 5; // snapshot entries stored from version 142 on

// A "Controller" source record of version v (v >= 96) after the top instrument.
void markedController(TFileBuilder& b, int32_t v) {
    const KModType& type = *findModType(kGroupSource, kSourceController);
    b.moduleHead(v, false, kGroupSource, kSourceController, type.inputs->count, type.outputs->count,
                 kTextsFollow);
    b.f(-2.0f), b.f(6.0f), b.i(74); // minimum, maximum, parameter C
    b.i(0x10A), b.i(100);           // lowest position (9 bits wide from 144), highest
    b.i(1);                         // snapshot flag
    if (v >= 97) {
        if (v < 120) b.i(0); // aftertouch kind
        b.i(9);              // parameter D
    } else {
        b.i(0);
    }
    b.i(64); // position
    if (v < 120) b.i(0);
    b.i(16), b.i(20); // panel position
    if (v >= 190) b.i(77), b.i(78);
    if (v == 144) b.i(0); // the one version with an extra word
    const int32_t entries = v >= 142 ? kMarkedCount : kPositions;
    if (v >= 142) b.i(entries);
    for (int32_t k = 0; k < entries; ++k)
        b.i(k % 7 + 1);
    if (v >= 120) b.m.writeDouble(0.5);
    for (int32_t k = 0; k < kPositions; ++k) // value table
        b.f(static_cast<float>(k) / 4.0f);
    b.end();
    portsOf(b, v, type);
}

// Keeps the engine settings a loaded file applies.
class TSettingsCatch final : public IEngineFileSettings {
  public:
    TSettingsCatch() { setEngineFileSettings(this); }
    ~TSettingsCatch() { setEngineFileSettings(nullptr); }
    TSettingsCatch(const TSettingsCatch&) = delete;
    TSettingsCatch& operator=(const TSettingsCatch&) = delete;
    KEngineFileSettings get() const override { return values; }
    void set(const KEngineFileSettings& s) override {
        values = s;
        ++applied;
    }
    KEngineFileSettings values;
    int32_t applied = 0;
};

// An ensemble record of version v whose rate item is `rateCode`; before 100 it holds
// one instrument record of its own.
void markedEnsemble(TFileBuilder& b, int32_t v, int32_t rateCode) {
    b.tag("KEnsemble");
    b.i(TFileBuilder::header(v, v < 100 ? 1 : 0));
    if (v >= 101) b.s("Ensemble");
    if (v >= 98) b.i(rateCode);
    if (v >= 196) b.i(400), b.i(1), b.f(90.0f);
    if (v < 100) {
        b.i(1), b.i(0), b.i(127), b.i(64), b.i(66);
        b.i(1); // one channel entry
        if (v >= 97) b.i(0), b.i(0);
        b.i(5); // channel 6
        b.s("");
        for (int32_t k = 0; k < kSnapshots; ++k) {
            b.s("");
            if (v >= 97) b.i(0);
        }
    }
    b.end();
}

} // namespace

TEST(StructFileOld, EveryThresholdOfTheSourceRecord) {
    const struct {
        int32_t version;
        const char* adds;
        bool (*read)(const KSModul& source); // the field holds the written value
    } thresholds[] = {
        {96, "the flags and the snapshot positions",
         [](const KSModul& s) { return s.snapshotTable()[3] == 4; }},
        {97, "the position range and parameter D",
         [](const KSModul& s) { return s.highPos == 100 && s.paramD == 9; }},
        {120, "the resolution", [](const KSModul& s) { return s.resolution == 0.5; }},
        {142, "the stored snapshot count",
         [](const KSModul& s) { return s.snapshotTable()[kMarkedCount] == 0; }},
        {144, "the full-width lowest position", [](const KSModul& s) { return s.lowPos == 126; }},
        {190, "the ensemble panel position",
         [](const KSModul& s) {
             return s.ensPanelPos == TPnt{77, 78};
         }},
    };
    for (const auto& c : thresholds)
        for (const int32_t v : {c.version - 1, c.version, c.version + 1}) {
            SCOPED_TRACE(testing::Message() << c.adds << ", version " << v);
            TFileBuilder b;
            b.preamble();
            b.ensemble(std::max(v, 151), 44100);
            b.topInstrument(std::max(v, 101), 1);
            if (v < 96) {
                // Before flags the texts are in the record.
                const KModType& type = *findModType(kGroupSource, kSourceController);
                b.moduleHead(v, false, kGroupSource, kSourceController, type.inputs->count,
                             type.outputs->count, 0);
                b.s("Old"), b.s("");
                b.f(-2.0f), b.f(6.0f), b.i(74), b.i(0x10A), b.i(100), b.i(1), b.i(0), b.i(64),
                    b.i(0), b.i(16), b.i(20);
                for (int32_t k = 0; k < kPositions; ++k)
                    b.f(static_cast<float>(k) / 4.0f);
                b.end();
                portsOf(b, v, type);
            } else {
                markedController(b, v);
            }
            KEnsemble doc;
            MessageCapture messages;
            ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
            const KSModul& s = *doc.top()->child(0);
            EXPECT_EQ(c.read(s), v >= c.version);
            // Whatever the version, the items of the record are read in their places.
            EXPECT_FLOAT_EQ(s.minValue, -2.0f);
            EXPECT_EQ(s.paramC, 74);
            EXPECT_EQ(s.currentPosition(), 64);
            EXPECT_EQ(s.panelPos, (TPnt{16, 20}));
            EXPECT_FLOAT_EQ(s.valueTable()[9], 2.25f);
        }
}

TEST(StructFileOld, EveryThresholdOfTheEnsembleRecord) {
    const struct {
        int32_t version;
        int32_t rateCode;
        int32_t rateBelow, rateFrom; // the ensemble's sample rate read below and from it
    } thresholds[] = {
        {98, 48000 - 98, 33075, 48000},  // the rate is stored (before: the model's default)
        {143, 44100, 44100 + 98, 44100}, // no longer stored 98 less
        {151, 1107, 40000, 1107},        // stored in Hz, not as a code of the old list
    };
    for (const auto& c : thresholds)
        for (const int32_t v : {c.version - 1, c.version}) {
            SCOPED_TRACE(testing::Message() << "version " << v);
            TFileBuilder b;
            b.preamble();
            markedEnsemble(b, v, c.rateCode);
            b.topInstrument(std::max(v, 96), 0);
            KEnsemble doc;
            MessageCapture messages;
            ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
            EXPECT_EQ(doc.sampleRate, v >= c.version ? c.rateFrom : c.rateBelow);
        }
    // From 196 the ensemble carries the engine's control rate, external sync and tempo.
    for (const int32_t v : {195, 196}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        TFileBuilder b;
        b.preamble();
        markedEnsemble(b, v, 44100);
        b.topInstrument(v, 0);
        TSettingsCatch settings;
        KEnsemble doc;
        ASSERT_EQ(tryLoad(doc, b), "(nothing raised)");
        EXPECT_EQ(doc.sampleRate, 44100);
        EXPECT_EQ(settings.applied, v >= 196 ? 1 : 0);
        if (v >= 196) {
            EXPECT_EQ(settings.values.controlRate, 400);
            EXPECT_EQ(settings.values.externalSync, 1);
            EXPECT_EQ(settings.values.tempo, 90.0f);
        }
    }
}
