// Structure files: old layouts built byte by byte, refusals with their messages, round
// trips of every catalogue type, pasting, and safe saving.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "../base/tempfolder.h"
#include "mod/structfile.h"
#include "modfixture.h"
#include "test_structfile_util.h"

namespace {

constexpr uint32_t kTextsFollow = kModLabelFollows | kModDescFollows;

std::string loadError(KEnsemble& doc, const std::vector<uint8_t>& bytes) {
    return raisedText([&] {
        TMemInOut in(bytes.data(), bytes.size());
        loadEnsemble(doc, in, KStructSource{"x.ens", false});
    });
}

void load(KEnsemble& doc, const std::vector<uint8_t>& bytes) {
    TMemInOut in(bytes.data(), bytes.size());
    try {
        loadEnsemble(doc, in, KStructSource{"x.ens", false});
    } catch (const TError&) {
        ADD_FAILURE() << currentError().expand().c_str();
    }
}

// First differing byte, for a readable failure.
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// A version-v ensemble holding one Sine module (0.140) whose node record starts with
// header c0.
std::vector<uint8_t> sineEnsemble(int32_t v, int32_t c0 = 0, int32_t sineType = 140) {
    TFileBuilder b;
    b.preamble();
    b.ensemble(v, 44100);
    b.topInstrument(v, 1);
    b.moduleHead(v, false, 0, sineType, 0, 0, kTextsFollow, c0);
    b.end();
    return b.bytes();
}

const std::string kNotValid = "Error while reading file x.ens:\nNot a valid Quarvel Demo file.";

} // namespace

TEST(StructFile, OldSampleRateCodesAndHeaders) {
    struct Case {
        int32_t version, stored, rate;
    } cases[] = {{150, 1106, 44100},  {140, 1008, 44100}, {150, 1113, 22050},
                 {143, 1102, 132300}, {151, 1106, 1106},  {200, 48000, 48000}};
    for (const Case& c : cases) {
        KEnsemble doc;
        TFileBuilder b;
        b.preamble();
        b.ensemble(c.version, c.stored);
        b.topInstrument(c.version, 0, 4, 0.0f);
        load(doc, b.bytes());
        EXPECT_EQ(doc.sampleRate, c.rate) << c.version << " " << c.stored;
        EXPECT_EQ(doc.top()->ownInstr()->midiChannel(), 4);
        EXPECT_EQ(doc.top()->group, 9);
        EXPECT_EQ(doc.top()->ctrlStyle, kStyleInstrument);
        EXPECT_TRUE(doc.saved());
    }
}

TEST(StructFile, NodeHeaderChecks) {
    MessageCapture quiet;
    struct Case {
        int32_t version, c0;
        bool accepted;
    } cases[] = {{200, 1, true},  {200, 2, false}, {200, 4, false},
                 {198, 3, false}, {197, 1, false}, {150, 0, true}};
    for (const Case& c : cases) {
        KEnsemble doc;
        const std::string error = loadError(doc, sineEnsemble(c.version, c.c0));
        if (c.accepted) {
            EXPECT_EQ(error, "(nothing raised)") << c.version << "/" << c.c0;
            EXPECT_EQ(doc.top()->childCount(), 1);
        } else {
            EXPECT_EQ(error, kNotValid) << c.version << "/" << c.c0;
        }
    }
}

TEST(StructFile, RefusalsKeepTheDocument) {
    MessageCapture quiet;
    KEnsemble doc;
    load(doc, sineEnsemble(200));
    doc.top()->child(0)->label = "kept";
    const std::vector<uint8_t> before = ensembleBytes(doc);

    std::vector<uint8_t> newer = sineEnsemble(200);
    newer[5 + 18] = 0x00, newer[5 + 18 + 1] = 0xC9; // ensemble header: version 201
    std::vector<uint8_t> badPreamble = sineEnsemble(200);
    badPreamble[1] = 3;
    std::vector<uint8_t> badTag = sineEnsemble(200);
    badTag[3 + 5] = 'X';
    TFileBuilder sampler; // a version-199 file with a "Sampler" node
    sampler.preamble();
    sampler.ensemble(199, 44100);
    sampler.topInstrument(199, 1);
    sampler.moduleHead(199, false, 0, 130, 0, 0, kTextsFollow);

    EXPECT_EQ(loadError(doc, newer),
              "Error while reading file x.ens:\nThis file was created by a newer version of "
              "Quarvel Demo (2.0.1).\nPlease get a software update!");
    EXPECT_EQ(loadError(doc, badPreamble), kNotValid);
    EXPECT_EQ(loadError(doc, badTag), kNotValid);
    EXPECT_EQ(loadError(doc, sampler.bytes()), kNotValid);
    EXPECT_EQ(ensembleBytes(doc), before);

    // Every cut of a valid file is refused and changes nothing.
    const std::vector<uint8_t> full = before;
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        ASSERT_EQ(loadError(doc, cut), kNotValid) << n;
    }
    EXPECT_EQ(ensembleBytes(doc), before);
}

TEST(StructFile, VersionText) {
    EXPECT_EQ(std::string(structVersionText(200).c_str()), "2.0.3");
    EXPECT_EQ(std::string(structVersionText(157).c_str()), "1.5.7");
    EXPECT_EQ(std::string(structVersionText(201).c_str()), "2.0.1");
}

TEST(StructFile, OldTypeConversions) {
    KEnsemble doc;
    // 0.23 becomes "Sawtooth" 0.88.
    load(doc, sineEnsemble(150, 0, 23));
    EXPECT_EQ(doc.top()->child(0)->type, 88);
    EXPECT_EQ(std::string(doc.top()->child(0)->label.c_str()), "Sawtooth");
}

TEST(StructFile, InputIndexComesFromTheType) {
    // A Sine (0.140) whose first input is stored with index 5 and its output port.
    KEnsemble doc;
    const KModType* sine = findModType(0, 140);
    ASSERT_NE(sine, nullptr);
    TFileBuilder b;
    b.preamble();
    b.ensemble(200, 44100);
    b.topInstrument(200, 1);
    b.moduleHead(200, false, 0, 140, 1, 0, kTextsFollow);
    b.end();
    b.inPort(200, sine->inputs->slots[0].kind, 5);
    load(doc, b.bytes());
    EXPECT_EQ(doc.top()->child(0)->in(0)->index, sine->inputs->slots[0].index);
}

TEST(StructFile, WiresAreResolvedWithinTheContainer) {
    // Two Sines in a v150 top instrument; the second's input 1 ("A", audio) is fed by
    // the first's output 0.
    const KModType* sine = findModType(0, 140);
    ASSERT_NE(sine, nullptr);
    ASSERT_GE(sine->inputs->count, 2);
    const int32_t ins = sine->inputs->count, outs = sine->outputs->count;
    TFileBuilder b;
    b.preamble();
    b.ensemble(150, 1106);
    b.topInstrument(150, 2);
    for (int k = 0; k < 2; ++k) {
        b.moduleHead(150, false, 0, 140, ins, outs, kTextsFollow);
        b.end();
        for (int p = 0; p < ins; ++p) {
            std::vector<std::pair<int, int>> wires;
            if (k == 1 && p == 1) wires.push_back({0, 0});
            b.inPort(150, sine->inputs->slots[p].kind, 0, wires);
        }
        for (int p = 0; p < outs; ++p)
            b.outPort(150, sine->outputs->slots[p].kind, 0);
    }
    KEnsemble doc;
    load(doc, b.bytes());
    KSModul* second = doc.top()->child(1);
    ASSERT_EQ(second->in(1)->wireCount(), 1);
    EXPECT_EQ(second->in(1)->wire(0).source, doc.top()->child(0)->out(0));
    EXPECT_EQ(doc.top()->child(0)->out(0)->feedCount(), 1);

    // A wire naming a child that does not exist is refused.
    std::vector<uint8_t> bad = b.bytes();
    TFileBuilder c;
    c.preamble();
    c.ensemble(150, 1106);
    c.topInstrument(150, 1);
    c.moduleHead(150, false, 0, 140, ins, outs, kTextsFollow);
    c.end();
    for (int p = 0; p < ins; ++p)
        c.inPort(150, sine->inputs->slots[p].kind, 0,
                 p == 1 ? std::vector<std::pair<int, int>>{{3, 0}}
                        : std::vector<std::pair<int, int>>{});
    for (int p = 0; p < outs; ++p)
        c.outPort(150, sine->outputs->slots[p].kind, 0);
    EXPECT_EQ(loadError(doc, c.bytes()), kNotValid);
}

TEST(StructFile, SurplusStoredPortsAreReadPastAndTheSharedOnesBound) {
    // Two Sines stored with one input and one output more than their type: the second's
    // input 1 is fed by the first's output 0 and by its surplus output, and the first's
    // surplus input by the second's output 0.
    const KModType* sine = findModType(0, 140);
    ASSERT_NE(sine, nullptr);
    const int32_t ins = sine->inputs->count, outs = sine->outputs->count;
    const int32_t audio = sine->inputs->slots[1].kind;
    auto file = [&](int32_t surplusWirePort) {
        TFileBuilder b;
        b.preamble();
        b.ensemble(200, 44100);
        b.topInstrument(200, 2);
        for (int k = 0; k < 2; ++k) {
            b.moduleHead(200, false, 0, 140, ins + 1, outs + 1, kTextsFollow);
            b.end();
            for (int p = 0; p < ins; ++p) {
                std::vector<std::pair<int, int>> wires;
                if (k == 1 && p == 1) wires = {{0, 0}, {0, surplusWirePort}};
                b.inPort(200, sine->inputs->slots[p].kind, 7, wires);
            }
            b.inPort(200, audio, 9,
                     k == 0 ? std::vector<std::pair<int, int>>{{1, 0}}
                            : std::vector<std::pair<int, int>>{});
            for (int p = 0; p <= outs; ++p)
                b.outPort(200, p < outs ? sine->outputs->slots[p].kind : audio, 11);
        }
        return b.bytes();
    };
    KEnsemble doc;
    load(doc, file(outs));
    for (int k = 0; k < 2; ++k) {
        const KSModul* node = doc.top()->child(k);
        EXPECT_EQ(node->modType, sine);
        ASSERT_EQ(node->inCount(), ins);
        ASSERT_EQ(node->outCount(), outs);
        for (int p = 0; p < ins; ++p)
            EXPECT_EQ(node->in(p)->index, sine->inputs->slots[p].index) << k << " " << p;
        for (int p = 0; p < outs; ++p)
            EXPECT_EQ(node->out(p)->index, sine->outputs->slots[p].index) << k << " " << p;
    }
    const KSModul* second = doc.top()->child(1);
    ASSERT_EQ(second->in(1)->wireCount(), 1);
    EXPECT_EQ(second->in(1)->wire(0).source, doc.top()->child(0)->out(0));
    EXPECT_EQ(second->out(0)->feedCount(), 0);

    // A wire from beyond even the stored outputs still makes the file invalid.
    EXPECT_EQ(loadError(doc, file(outs + 1)), kNotValid);
}

TEST(StructFile, MacroFileNeedsModuleText) {
    KEnsemble doc;
    TFileBuilder b;
    b.preamble();
    b.containerHead(150, false, 4, 0, 0, 0); // no "Module" text
    b.end();
    const std::string error = raisedText([&] {
        TMemInOut in(b.m.data(), b.m.size());
        loadModule(*doc.top(), in, KStructSource{"m.mdl", false});
    });
    EXPECT_EQ(error, "Error while reading file m.mdl:\nNot a valid Quarvel Demo file.");
    EXPECT_EQ(doc.top()->childCount(), 0);

    TFileBuilder good;
    good.preamble();
    good.containerHead(150, true, 4, 0, 0, 0);
    good.end();
    TMemInOut in(good.m.data(), good.m.size());
    KSModul* macro = loadModule(*doc.top(), in, KStructSource{"m.mdl", false});
    ASSERT_NE(macro, nullptr);
    EXPECT_TRUE(macro->isMacro());
    EXPECT_EQ(macro->ctrlStyle, kStyleMacro);
    EXPECT_EQ(macro->structRect.left, 100 - 12); // old geometry conversion
    EXPECT_EQ(macro->structRect.top, 101 - 57);
    EXPECT_EQ(macro->panelRect.top, 105 - 31);
}

// Builds an ensemble that uses every type of the catalogue, spread over macros.
static void buildEveryType(KEnsemble& doc) {
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    add(doc.top(), {0, 113});
    add(doc.top(), {0, 114});
    KSModul* holder = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const KModTypeEntry& e = entries[i];
        if (!holder || holder->childCount() >= 90) holder = add(doc.top(), types::kMacro);
        // Terminals go into an instrument, where they take their mono numbers.
        KSModul* into = e.group == 5 || e.group == 6 ? doc.top() : holder;
        KSModul* m = into->createChild(e.group, e.type);
        ASSERT_NE(m, nullptr) << e.group << "." << e.type;
        m->pos = {4 * i, 8 * i};
    }
    // Some wiring, an instrument with settings, a fader with a range.
    KSModul* instr = add(doc.top(), types::kInstrument);
    KSModul* term = add(instr, types::kAudioOutTerm);
    KSModul* sine = add(instr, types::kSine);
    ASSERT_TRUE(term->in(0)->connect(*sine->out(0)));
    KSModul* fader = add(instr, types::kFader);
    fader->setRange(0, 127, -20.0f, 6.0f, 0.5);
    ASSERT_TRUE(sine->in(0)->connect(*fader->out(0)));
    instr->ownInstr()->setVoices(8, 3, 2);
    instr->ownInstr()->setTune(-0.25f);
    instr->ownInstr()->setMidiChannel(5);
    instr->ownInstr()->storeSnapshot(7, "seven");
    instr->ownInstr()->programMapPresent = true;
    instr->ownInstr()->programMap[3] = 7;
    doc.sampleRate = 44100;
}

TEST(StructFile, EachTypeAloneRoundTrips) {
    TestPort port(2, 2);
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    for (int32_t i = 0; i < count; ++i) {
        KEnsemble doc;
        doc.setAudioPort(&port);
        // Audio In and Out as a loaded ensemble always has them.
        add(doc.top(), {0, 113});
        add(doc.top(), {0, 114});
        ASSERT_NE(doc.top()->createChild(entries[i].group, entries[i].type), nullptr);
        const std::vector<uint8_t> first = ensembleBytes(doc);
        KEnsemble again;
        again.setAudioPort(&port);
        load(again, first);
        const std::vector<uint8_t> second = ensembleBytes(again);
        EXPECT_EQ(firstDifference(first, second), first.size())
            << entries[i].group << "." << entries[i].type;
        EXPECT_EQ(second.size(), first.size());
    }
}

TEST(StructFile, EveryTypeRoundTripsByteIdentical) {
    TestPort port(2, 2);
    KEnsemble doc;
    doc.setAudioPort(&port);
    buildEveryType(doc);
    const std::vector<uint8_t> first = ensembleBytes(doc);

    KEnsemble again;
    again.setAudioPort(&port);
    MessageCapture messages;
    load(again, first);
    EXPECT_EQ(firstDifference(ensembleBytes(again), first), first.size());
    EXPECT_EQ(ensembleBytes(again).size(), first.size());
    EXPECT_TRUE(messages.shown.empty());
    // The read Audio In/Out nodes were created fresh and are the ensemble's.
    ASSERT_NE(again.audioOut, nullptr);
    EXPECT_TRUE(again.audioOut->isAudioOut());

    KEnsemble third;
    third.setAudioPort(&port);
    load(third, ensembleBytes(again));
    EXPECT_EQ(ensembleBytes(third), first);
    KSModul* instr = third.top()->child(third.top()->childCount() - 1);
    ASSERT_TRUE(instr->isInstrument());
    EXPECT_EQ(instr->ownInstr()->voices(), 8);
    EXPECT_EQ(instr->ownInstr()->unison(), 3);
    EXPECT_EQ(instr->ownInstr()->guaranteed(), 2);
    EXPECT_FLOAT_EQ(instr->ownInstr()->tune(), -0.25f);
    EXPECT_EQ(instr->ownInstr()->midiChannel(), 4);
    EXPECT_TRUE(instr->ownInstr()->snapshots[7].stored);
    EXPECT_EQ(instr->ownInstr()->programMap[3], 7);
    EXPECT_EQ(instr->child(0)->in(0)->wire(0).source, instr->child(1)->out(0));
}

TEST(StructFile, LoadingCompilesThroughTheChangeBracket) {
    KEnsemble src;
    add(src.top(), types::kSine);
    const std::vector<uint8_t> bytes = ensembleBytes(src);
    FakeEngine engine;
    KEnsemble doc;
    doc.setEngine(&engine);
    load(doc, bytes);
    // One outermost bracket: the read happens under one lock, the activity analysis
    // (which compiles) and the resend run at its end.
    EXPECT_EQ(engine.maxLockDepth, 1);
    EXPECT_EQ(engine.only("activity").size(), 1u);
    EXPECT_EQ(engine.only("resend").size(), 1u);
    doc.setEngine(nullptr);
}

TEST(StructFile, LegacyAudioOutInMacroIsDeleted) {
    TestPort port(0, 2);
    MessageCapture messages;
    TFileBuilder b;
    b.preamble();
    b.ensemble(200, 44100);
    b.topInstrument(200, 1);
    b.containerHead(200, false, 4, 0, 0, 1);
    b.end();
    b.moduleHead(200, false, 0, 82, 0, 0, kTextsFollow); // legacy Audio Out in a macro
    b.end();
    KEnsemble doc;
    doc.setAudioPort(&port);
    load(doc, b.bytes());
    EXPECT_EQ(doc.top()->child(0)->childCount(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Audio Ins/Outs inside of macros\nor instruments are no longer "
                                 "supported.\nInvalid Audio Outs have been deleted.");
}

TEST(StructFile, OldFullScaleWarnings) {
    MessageCapture messages;
    KEnsemble doc;
    load(doc, sineEnsemble(142));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("Warning. You are opening an old ensemble without\nan "
                                      "Audio-Out level fader.",
                                      0),
              0u);
    messages.shown.clear();
    load(doc, sineEnsemble(143));
    EXPECT_TRUE(messages.shown.empty());
}

TEST(StructFile, PasteMovesChildrenAndTerminals) {
    KEnsemble src;
    KSModul* macro = add(src.top(), types::kMacro);
    KSModul* term = add(macro, types::kAudioInTerm);
    KSModul* sine = add(macro, types::kSine);
    term->pos = {100, 60};
    sine->pos = {140, 80};
    ASSERT_TRUE(sine->in(1)->connect(*term->out(0)));
    TMemInOut clip;
    writeModule(*macro, clip);

    KEnsemble doc;
    KSModul* target = add(doc.top(), types::kMacro);
    add(target, types::kSine);
    TPnt paste{8, 12};
    for (int round = 0; round < 2; ++round) {
        clip.seek(0);
        mergeModuleFile(*target, paste, clip, KStructSource{"clip", true});
    }
    ASSERT_EQ(target->childCount(), 5);
    EXPECT_EQ(target->inCount(), 2);
    EXPECT_EQ(target->child(1)->pos, (TPnt{8, 12}));
    EXPECT_EQ(target->child(2)->pos, (TPnt{48, 32}));
    EXPECT_EQ(target->child(3)->pos, (TPnt{24, 28}));
    EXPECT_EQ(paste, (TPnt{40, 44}));
    EXPECT_EQ(target->child(4)->in(1)->wire(0).source, target->child(3)->out(0));
    EXPECT_EQ(target->child(4)->in(1)->wire(0).sourceChild, 3);
    EXPECT_EQ(target->child(3)->terminalNo, 1);

    // A container that would exceed 100 children refuses the paste.
    KSModul* full = add(doc.top(), types::kMacro);
    for (int k = 0; k < 99; ++k)
        add(full, types::kSine);
    clip.seek(0);
    EXPECT_EQ(raisedText([&] {
                  mergeModuleFile(*full, paste, clip, KStructSource{"clip", true});
              }),
              "Too many modules. Maximum per Macro: 100.");
    EXPECT_EQ(full->childCount(), 99);

    // A corrupt clipboard file names the temporary file and the Module form.
    TMemInOut junk("junk", 4);
    EXPECT_EQ(raisedText([&] {
                  mergeModuleFile(*target, paste, junk, KStructSource{"clip", true});
              }),
              "Error while reading temporary file clip:\nNot a valid Quarvel Demo Module file.");
}

TEST(StructFile, OnlyAnEnsembleReadSetsTheSampleRateFactor) {
    // The live engine pauses and clears its delay lines on every change of the factor:
    // the loader's first pass must not cause any.
    KEnsemble doc;
    KEnsemble src;
    add(src.top(), types::kSine);
    TMemInOut module;
    writeModule(*src.top()->child(0), module);
    gSampleRateFactor.set(2.0f);
    int changes = 0;
    const int observer = 0;
    gSampleRateFactor.subscribe(&observer, [&] { ++changes; });

    TMemInOut junk("junk", 4);
    EXPECT_NE(loadError(doc, {'j', 'u', 'n', 'k'}), "");
    EXPECT_NE(raisedText([&] { loadModule(*doc.top(), junk, KStructSource{"m.mdl", false}); }), "");
    module.seek(0);
    ASSERT_NE(loadModule(*doc.top(), module, KStructSource{"m.mdl", false}), nullptr);
    TPnt paste{8, 8};
    module.seek(0);
    mergeModuleFile(*doc.top(), paste, module, KStructSource{"clip", true});
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(gSampleRateFactor.value(), 2.0f);

    load(doc, sineEnsemble(200)); // stored 44100 Hz at a device rate of 44100 Hz
    EXPECT_EQ(changes, 1);
    EXPECT_FLOAT_EQ(gSampleRateFactor.value(), 1.0f);
    gSampleRateFactor.detach(&observer);
}

// --- Saving -----------------------------------------------------------------------------

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A sample layer whose writer fails, to break a save half way.
class FailingRecords : public ISampleRecords {
  public:
    void readMap(KSModul&, TInOut&, int32_t) override {}
    void writeMap(const KSModul&, TInOut& out) override {
        out.writeInt32(0);
        static TParamStr boom("boom");
        raiseError(boom);
    }
    float recordingLength(KSModul&) override { return 0.0f; }
};

} // namespace

TEST(StructFile, SaveIsSafeAndKeepsBackups) {
    TTempFolder tmp;
    const std::string path = tmp.path() + "/song.ens";
    KEnsemble doc;
    add(doc.top(), types::kSine);
    saveEnsemble(doc, TStr(path.c_str()));
    const std::vector<uint8_t> first = fileBytes(path);
    EXPECT_EQ(first, ensembleBytes(doc));

    // Loading the saved file gives the same document.
    KEnsemble loaded;
    loadEnsemble(loaded, TStr(path.c_str()));
    EXPECT_EQ(firstDifference(ensembleBytes(loaded), first), first.size());

    // A save that fails half way leaves the previous file and no stray file.
    add(doc.top(), {0, 130}); // a "Sampler": its map goes through the sample layer
    FailingRecords failing;
    setSampleRecords(&failing);
    EXPECT_EQ(raisedText([&] { saveEnsemble(doc, TStr(path.c_str())); }), "boom");
    setSampleRecords(nullptr);
    EXPECT_EQ(fileBytes(path), first);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"song.ens"});

    // With backups on, the previous file is kept as "Backup of song.ens".
    doc.createBackups = 1;
    saveEnsemble(doc, TStr(path.c_str()));
    EXPECT_EQ(fileBytes(tmp.path() + "/Backup of song.ens"), first);
    EXPECT_EQ(fileBytes(path), ensembleBytes(doc));

    // An instrument saved alone loads back as a child.
    KSModul* instr = add(doc.top(), types::kInstrument);
    add(instr, types::kSine);
    const std::string ism = tmp.path() + "/i.ism";
    saveModule(*instr, TStr(ism.c_str()));
    KSModul* back = loadModule(*loaded.top(), TStr(ism.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isInstrument());
    EXPECT_EQ(back->childCount(), 1);
}

TEST(StructFile, PanelControlBindingsLiveInParametersCAndD) {
    // A version-200 fader record written item by item: the controller number is
    // parameter C; parameter D holds "Remote" (bit 0), the message kind (bits 1-2) and
    // "Incremental" (bit 3).
    const KModType* fader = findModType(1, 1);
    ASSERT_NE(fader, nullptr);
    TFileBuilder b;
    b.preamble();
    b.ensemble(200, 44100);
    b.topInstrument(200, 1);
    b.moduleHead(200, false, 1, 1, fader->inputs->count, fader->outputs->count, kTextsFollow);
    b.i(kStyleKnob);
    b.f(0.0f), b.f(1.0f), b.i(74); // minimum, maximum, parameter C
    b.i(0), b.i(0);                // fader: two ignored ints
    b.i(0);                        // snapshot flag
    b.i(1 | 2 << 1 | 1 << 3);      // parameter D: remote, by note, incremental
    b.i(12);                       // current position
    b.i(0), b.i(0), b.i(0), b.i(0);
    b.i(0); // no snapshot positions
    b.m.writeDouble(0.0);
    b.end();
    b.outPort(200, kPortEventMono, 0);
    KEnsemble doc;
    load(doc, b.bytes());
    const KSModul* f = doc.top()->child(0);
    EXPECT_TRUE(f->midiRemote);
    EXPECT_EQ(f->midiKind, 2);
    EXPECT_EQ(f->midiNumber, 74);
    EXPECT_TRUE(f->midiIncremental);

    // Every control kind keeps its binding through a save and a load.
    struct Binding {
        std::pair<int, int> type;
        bool remote;
        int32_t kind, number;
        bool incremental;
    } const bindings[] = {{{1, 1}, true, 0, 7, true},
                          {{1, 17}, true, 2, 60, false},
                          {{7, 14}, true, 1, 127, false},
                          {{1, 1}, false, 0, 0, false}};
    KEnsemble src;
    for (const Binding& x : bindings) {
        KSModul* m = add(src.top(), x.type);
        m->midiRemote = x.remote;
        m->midiKind = x.kind;
        m->midiNumber = x.number;
        m->midiIncremental = x.incremental;
    }
    KEnsemble again;
    load(again, ensembleBytes(src));
    for (int32_t i = 0; i < 4; ++i) {
        const KSModul* m = again.top()->child(i);
        EXPECT_EQ(m->midiRemote, bindings[i].remote) << i;
        EXPECT_EQ(m->midiKind, bindings[i].kind) << i;
        EXPECT_EQ(m->midiNumber, bindings[i].number) << i;
        EXPECT_EQ(m->midiIncremental, bindings[i].incremental) << i;
    }
}
