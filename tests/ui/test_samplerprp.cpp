// The sample-map page of a Sampler: entries added from sound files that sox makes,
// zones moved with the sliders, loop switches, deletion and its selection rule, one
// undo step for the page, and refusals shown without losing the map.
#include <cstdlib>
#include <filesystem>

#include <QCheckBox>
#include <QListWidget>

#include "appfixture.h"
#include "mod/nodemap.h"
#include "mod/typenumbers.h"
#include "samples/filemap.h"
#include "vornak/prpfields.h"
#include "vornak/samplerprp.h"

namespace {

// A second of a sine at `hz` in the test's private temporary folder.
QString sineFile(const char* name, int hz) {
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    const std::string cmd = "sox -n -r 44100 -b 16 -c 1 '" + path.string() + "' synth 0.5 sine " +
                            std::to_string(hz) + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "sox is needed";
    return QString::fromStdString(path.string());
}

class SamplerPageTest : public AppTest {
  protected:
    KSModul& sampler() {
        KChangeBracket bracket(&app->ensemble());
        return *top().createChild(0, kBasicSampler);
    }
    QStringList lines(const TPrpSheet& s) {
        QStringList out;
        auto* list = qobject_cast<QListWidget*>(s.ctrler(kMapList)->widget());
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    int32_t undoSteps() { return static_cast<int32_t>(app->ensemble().undo().entries().count()); }
};

TEST_F(SamplerPageTest, ABuiltMapPlaysEachZoneAndRecordsOneStep) {
    const QString low = sineFile("low.wav", 220), high = sineFile("high.wav", 880);
    KSModul& m = sampler();
    app->ensemble().undo().markSaved();
    TSamplerPrp page(m);
    const TPrpSheet& s = page.sheet();
    EXPECT_EQ(page.selected(), nullptr);
    EXPECT_FALSE(s.ctrler(kMapDelete)->isEnabled()) << "nothing selected";
    EXPECT_EQ(s.find<TSliderParam>(kMapLeftSplit)->text(), "Left Split: 0 (C-2)");

    page.addSample(low);
    page.addSample(high); // the first took key 60: the next free one above
    EXPECT_EQ(lines(s), (QStringList{"60  (C3) - low", "61  (C#3) - high"}));
    ASSERT_NE(page.selected(), nullptr);
    EXPECT_TRUE(s.ctrler(kMapDelete)->isEnabled());

    // The second zone from C4 up, by its slider, as a hand moves it.
    s.find<TSliderParam>(kMapLeftSplit)->slider()->setValue(72);
    EXPECT_EQ(lines(s), (QStringList{"60  (C3) - low", "72  (C4) - high"}));
    s.find<TSliderParam>(kMapDetune)->slider()->setValue(-30);
    qobject_cast<QCheckBox*>(s.ctrler(kMapLoop)->widget())->click();

    const TAudioFileMap& map = m.sampleMap()->map;
    EXPECT_EQ(map.entryForKey(40), map.entries().first()) << "keys below the first zone";
    EXPECT_EQ(map.entryForKey(71), map.entries().first());
    EXPECT_EQ(map.entryForKey(72), map.entries().last());
    EXPECT_EQ(map.entries().last()->values.fineTune, -30);
    EXPECT_EQ(map.entries().last()->values.loopOn, 1);
    EXPECT_EQ(undoSteps(), 1) << "the page records one step for all its actions";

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
    EXPECT_FALSE(page.sheet().ctrler(kMapReplace)->isEnabled());
}

TEST_F(SamplerPageTest, AFileThatCannotBeReadIsReportedAndTheMapKept) {
    KSModul& m = sampler();
    TSamplerPrp page(m);
    page.addSample(sineFile("kept.wav", 440));
    const QString bad = QString::fromUtf8(std::getenv("TMPDIR")) + "/not-a-sound.wav";
    {
        std::FILE* f = std::fopen(bad.toUtf8().constData(), "w");
        std::fputs("this is no sound file", f);
        std::fclose(f);
    }
    page.addSample(bad);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(lines(page.sheet()), QStringList{"60  (C3) - kept"});
}

} // namespace
