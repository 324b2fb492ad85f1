// The sample-map page of a Sampler: entries added from sound files that sox makes,
// zones moved with the sliders, loop switches, deletion and its selection rule, one
// undo step for the page, and refusals shown without losing the map.
#include <functional>

#include <QCheckBox>
#include <QListWidget>

#include "appfixture.h"
#include "mod/nodemap.h"
#include "mod/typenumbers.h"
#include "samples/audiofilebuf.h"
#include "samples/filemap.h"
#include "soundfiles.h"
#include "vornak/prpfields.h"
#include "vornak/samplerprp.h"

namespace {

class SamplerPageTest : public AppTest {
  protected:
    // Creates the player inside a change bracket. The default type is kBasicSampler, and other
    // tests pass the loop and resynth types.
    KSModul& sampler(int32_t type = kBasicSampler) {
        KChangeBracket bracket(&app->ensemble());
        return *top().createChild(0, type);
    }
    static void click(const TPrpSheet& s, int32_t id) {
        qobject_cast<QCheckBox*>(s.ctrler(id)->widget())->click();
    }
    // Returns the texts of the map's list widget in order. Each line has the form "key  (note) -
    // name", for example "60  (C3) - low".
    QStringList lines(const TPrpSheet& s) {
        QStringList out;
        auto* list = qobject_cast<QListWidget*>(s.ctrler(kMapList)->widget());
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Counts the entries in the ensemble's undo list, which is used to tell whether an action
    // recorded a step.
    int32_t undoSteps() { return static_cast<int32_t>(app->ensemble().undo().entries().count()); }
};

TEST_F(SamplerPageTest, ABuiltMapPlaysEachZoneAndRecordsOneStep) {
    const QString low = sineFile("low.wav", 220), high = sineFile("high.wav", 880);
    KSModul& m = sampler();
    app->ensemble().undo().markSaved();
    TSamplerPrp page(m);
    const TPrpSheet& s = page.sheet();
    EXPECT_EQ(page.selected(), nullptr);
    // With no entry selected the delete control must be disabled. It is enabled once the first
    // sample is added and selected.
    EXPECT_FALSE(s.ctrler(kMapDelete)->isEnabled()) << "nothing selected";
    EXPECT_EQ(s.find<TSliderParam>(kMapLeftSplit)->text(), "Left Split: 0 (C-2)");

    page.addSample(low);
    page.addSample(high); // the first took key 60: the next free one above
    EXPECT_EQ(lines(s), (QStringList{"60  (C3) - low", "61  (C#3) - high"}));
    ASSERT_NE(page.selected(), nullptr);
    EXPECT_TRUE(s.ctrler(kMapDelete)->isEnabled());

    // The second zone from C4 up, by its slider, as a hand moves it.
    s.find<TSliderParam>(kMapLeftSplit)->slider()->setValue(72);
    // Moving the split slider must rename the entry's line at once, from key 61 to 72.
    EXPECT_EQ(lines(s), (QStringList{"60  (C3) - low", "72  (C4) - high"}));
    s.find<TSliderParam>(kMapDetune)->slider()->setValue(-30);
    qobject_cast<QCheckBox*>(s.ctrler(kMapLoop)->widget())->click();

    const TAudioFileMap& map = m.sampleMap()->map;
    EXPECT_EQ(map.entryForKey(40), map.entries().first()) << "keys below the first zone";
    // Key 71 still maps to the first entry because the second zone now starts at 72.
    EXPECT_EQ(map.entryForKey(71), map.entries().first());
    EXPECT_EQ(map.entryForKey(72), map.entries().last());
    EXPECT_EQ(map.entries().last()->values.fineTune, -30);
    EXPECT_EQ(map.entries().last()->values.loopOn, 1);
    // Adding both files, moving the slider, detuning and looping together form a single undo
    // entry.
    EXPECT_EQ(undoSteps(), 1) << "the page records one step for all its actions";

    // Undoing that single step must empty the map of the sampler, which is the top structure's
    // last child.
    app->ensemble().undo().undo();
    EXPECT_EQ(top().child(top().childCount() - 1)->sampleMap()->map.count(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SamplerPageTest, DeletingSelectsTheNextEntryThenThePreviousThenNone) {
    KSModul& m = sampler();
    TSamplerPrp page(m);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        page.addSample(sineFile(name, 440));
    ASSERT_EQ(m.sampleMap()->map.count(), 3);
    struct Step {
        int32_t select;
        QStringList left;
        int32_t selectedAfter; // -1: none
    };
    // The entries a, b and c sit on keys 60, 61 and 62. Deleting b selects the next entry, c.
    // Deleting c then selects the previous entry, a. Deleting a leaves nothing selected.
    const Step steps[] = {
        {1, {"60  (C3) - a", "62  (D3) - c"}, 1},
        {1, {"60  (C3) - a"}, 0},
        {0, {}, -1},
    };
    for (const Step& st : steps) {
        page.select(st.select);
        page.deleteSelected();
        EXPECT_EQ(lines(page.sheet()), st.left);
        const TAudioFileMapEntry* sel = page.selected();
        EXPECT_EQ(sel ? TSamplerPrp::lineOf(*sel) : QString(),
                  st.selectedAfter >= 0 ? st.left[st.selectedAfter] : QString());
    }
    // With the map empty nothing is selected, so replace is disabled.
    EXPECT_FALSE(page.sheet().ctrler(kMapReplace)->isEnabled());
}

TEST_F(SamplerPageTest, AFileThatCannotBeReadIsReportedAndTheMapKept) {
    KSModul& m = sampler();
    TSamplerPrp page(m);
    page.addSample(sineFile("kept.wav", 440));
    const QString bad = textFile("not-a-sound.wav", "this is no sound file");
    page.addSample(bad);
    EXPECT_EQ(messages.shown.size(), 1u);
    // The refused file adds no line, and the entry that was already there stays.
    EXPECT_EQ(lines(page.sheet()), QStringList{"60  (C3) - kept"});
}

TEST_F(SamplerPageTest, ARefusedFileAsThePagesFirstActionRecordsNoStep) {
    const QString kept = sineFile("kept.wav", 440);
    const QString bad = textFile("not-a-sound.wav", "this is no sound file");
    const QString missing = tempPath("nowhere.wav");
    struct Case {
        const char* name;
        std::function<void(TSamplerPrp&)> act;
    };
    const Case cases[] = {
        {"add", [&](TSamplerPrp& p) { p.addSample(bad); }},
        {"replace", [&](TSamplerPrp& p) { p.replaceSample(bad); }},
        {"load", [&](TSamplerPrp& p) { p.loadMap(bad); }},
        {"load a missing file", [&](TSamplerPrp& p) { p.loadMap(missing); }},
        {"add a missing file", [&](TSamplerPrp& p) { p.addSample(missing); }},
    };
    for (const Case& c : cases) {
        KSModul& m = sampler();
        // The temporary page ends with this statement, so the page below starts fresh over a map
        // that already holds one entry.
        TSamplerPrp(m).addSample(kept); // an earlier page
        const int32_t steps = undoSteps();
        messages.shown.clear();
        TSamplerPrp page(m);
        c.act(page);
        EXPECT_EQ(messages.shown.size(), 1u) << c.name;
        // A refused action that comes first on a page must not leave an empty undo step behind.
        EXPECT_EQ(undoSteps(), steps) << c.name << ": no empty step";
        EXPECT_EQ(lines(page.sheet()), QStringList{"60  (C3) - kept"}) << c.name;
        page.addSample(sineFile("later.wav", 880));
        // The first change that succeeds on the same page records the page's step.
        EXPECT_EQ(undoSteps(), steps + 1) << c.name << ": the page's first real change records";
    }
}

TEST_F(SamplerPageTest, AnAnalysedFileIsOfferedForSavingBeforeTheEngineLockIsTaken) {
    struct Case {
        const char* file;
        int answer;
        bool fileHoldsAnalysis;
    };
    for (const Case& c : {Case{"yes.wav", kAnswerYes, true}, Case{"no.wav", kAnswerNo, false}}) {
        const QString path = sineFile(c.file, 220);
        KSModul& m = sampler(kBasicResynth);
        TSamplerPrp page(m);
        page.addSample(path);
        // Messages are reset after the add, so only the save question raised by the switch is
        // counted.
        messages = CapturedMessages();
        messages.answer = c.answer;
        click(page.sheet(), kMapInformed);
        ASSERT_EQ(messages.shown.size(), 1u) << c.file;
        EXPECT_EQ(messages.shown[0], msgAnalysedSaveQuestion.text().c_str());
        EXPECT_FALSE(messages.underLock[0]) << "a question under the engine lock stops the sound";
        const TAudioFileMapEntry& e = *m.sampleMap()->map.entries().first();
        EXPECT_EQ(e.values.informed, 1);
        // The analysis is kept on the sample for either answer. The file on disk holds it only
        // when the answer was yes.
        EXPECT_NE(e.sample().analysis(), nullptr) << c.file;
        const std::unique_ptr<TAudioFile> file(TAudioFile::openRead(ts(path)));
        EXPECT_EQ(file->analysis() != nullptr, c.fileHoldsAnalysis) << c.file;
        EXPECT_EQ(file->frames(), 22050) << "the sound itself is kept";
    }
}

TEST_F(SamplerPageTest, TheMapSwitchesActAtOnceAndOscillatorModeFixesThePitch) {
    struct Case {
        int32_t type;
        int32_t id;
        // The field is a pointer to a member of the map, so one loop can check either switch.
        int32_t TAudioFileMap::*field;
        bool fixesPitch;
    };
    const Case cases[] = {
        {kBasicSampler, kMapOscilMode, &TAudioFileMap::oscilMode, true},
        {kBasicSamplerLoop, kMapOscilMode, &TAudioFileMap::oscilMode, true},
        {kBasicSamplerLoop, kMapNoStereo, &TAudioFileMap::noStereo, false},
        {kBasicResynth, kMapNoStereo, &TAudioFileMap::noStereo, false},
    };
    const QString sound = sineFile("switch.wav", 440);
    for (const Case& c : cases) {
        KSModul& m = sampler(c.type);
        TSamplerPrp page(m);
        page.addSample(sound);
        const int32_t steps = undoSteps();
        const TPrpSheet& s = page.sheet();
        click(s, c.id);
        EXPECT_EQ(m.sampleMap()->map.*c.field, 1) << c.type << "/" << c.id;
        // Oscillator mode disables the root key and detune controls. The no-stereo switch leaves
        // them enabled.
        EXPECT_EQ(s.ctrler(kMapRootKey)->isEnabled(), !c.fixesPitch) << c.type;
        EXPECT_EQ(s.ctrler(kMapDetune)->isEnabled(), !c.fixesPitch) << c.type;
        click(s, c.id);
        EXPECT_EQ(m.sampleMap()->map.*c.field, 0) << c.type << "/" << c.id;
        EXPECT_TRUE(s.ctrler(kMapRootKey)->isEnabled()) << c.type;
        // The switches record no further step, because adding the sample was the page's first
        // action and already recorded the step.
        EXPECT_EQ(undoSteps(), steps) << "the page's first action recorded its step";
    }
    // Each switch only where its player has it.
    EXPECT_FALSE(TSamplerPrp(sampler(kBasicSampler)).sheet().has(kMapNoStereo));
    // kBasicSampler offers no no-stereo switch, and kBasicResynth offers no oscillator mode.
    EXPECT_FALSE(TSamplerPrp(sampler(kBasicResynth)).sheet().has(kMapOscilMode));
}

} // namespace
