// A sampler instrument built from nothing in the program: modules inserted and wired
// in the top structure window, a Sampler whose map page takes two sox-made sounds on
// two key zones with their loops on, the ensemble saved through the document; then
// quarvel-render of this build plays the saved file, and each zone sounds at the
// pitch its key asks for.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include "appfixture.h"
#include "base/tempfolder.h"
#include "midi/midifile.h"
#include "mod/nodemap.h"
#include "mod/typenumbers.h"
#include "platform/childprocess.h"
#include "platform/pitch.h"
#include "samples/audiofile.h"
#include "samples/filemap.h"
#include "soundfiles.h"
#include "vornak/insertmenu.h"
#include "vornak/modprp.h"
#include "vornak/prpfields.h"
#include "vornak/samplerprp.h"

namespace {

constexpr int32_t kInsertNotePitch = 1680, kInsertGate = 1700, kInsertVoiceCombiner = 2780;
constexpr int32_t kSamplerPitch = 0, kSamplerTrigger = 1, kSamplerLevel = 2;
constexpr int32_t kAudioOutLeft = 2;

// quarvel-render of the same build: tools/ beside the tests/ folder of this program.
std::string renderProgram() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "quarvel-render").string();
}

// The left channel of a 16-bit render.
std::vector<float> leftChannel(const QString& path) {
    const std::unique_ptr<TAudioFile> f(TAudioFile::openRead(ts(path)));
    std::vector<float> out;
    for (int32_t at = 0, n; (n = f->readBlock(at)) > 0; at += n)
        for (int32_t i = 0; i < n; ++i)
            out.push_back(f->blockValue(i, 0));
    return out;
}

class SamplerBuildTest : public AppTest {
  protected:
    KSModul& insert(int32_t id) {
        EXPECT_TRUE(run(id));
        return *firstSelected();
    }
    KSModul* firstSelected() {
        for (int32_t c = 0; c < top().childCount(); ++c)
            if (top().child(c)->selected) return top().child(c);
        return nullptr;
    }
    static void setMaximum(KSModul& m, const char* value) {
        TModPrp page(m);
        auto* field = qobject_cast<QLineEdit*>(page.sheet().ctrler(kFieldMax)->widget());
        ASSERT_NE(field, nullptr);
        field->setText(value);
        page.sheet().accept();
    }
    void wire(KSModul& to, int32_t input, KSModul& from) {
        topWindow().toggleWire(*to.in(input), *from.out(0));
    }
};

TEST_F(SamplerBuildTest, ASamplerBuiltInTheProgramPlaysEachZoneAtItsPitch) {
    // The sounds: 220 Hz on the zone from the bottom up, 880 Hz from key 72 up, each
    // at its own pitch on its zone's root key (60 and 72).
    const QString low = sineFile("low.wav", 220, 1.0), high = sineFile("high.wav", 880, 1.0);

    // The key's pitch in semitones (its range up to 127), a trigger, and the level
    // (up to 1), each set on its property page.
    KSModul& pitch = insert(kInsertNotePitch);
    setMaximum(pitch, "127");
    KSModul& trigger = insert(kInsertGate);
    KSModul& level = insert(kInsertGate);
    setMaximum(level, "1");
    const TInsertItem samplerItem{nullptr, "Sampler", 0, 0, kBasicSampler};
    KSModul& sampler = *topWindow().insertModule(samplerItem);
    KSModul& sum = insert(kInsertVoiceCombiner);
    wire(sampler, kSamplerPitch, pitch);
    wire(sampler, kSamplerTrigger, trigger);
    wire(sampler, kSamplerLevel, level);
    wire(sum, 0, sampler);
    wire(*app->ensemble().audioOut, kAudioOutLeft, sum);
    wire(*app->ensemble().audioOut, kAudioOutLeft + 1, sum);

    {
        TSamplerPrp page(sampler);
        const TPrpSheet& s = page.sheet();
        page.addSample(low);
        qobject_cast<QCheckBox*>(s.ctrler(kMapLoop)->widget())->click();
        page.addSample(high);
        s.find<TSliderParam>(kMapLeftSplit)->slider()->setValue(72);
        s.find<TSliderParam>(kMapRootKey)->slider()->setValue(72);
        qobject_cast<QCheckBox*>(s.ctrler(kMapLoop)->widget())->click();
    }
    const TAudioFileMap& map = sampler.sampleMap()->map;
    ASSERT_EQ(map.count(), 2);
    EXPECT_EQ(map.entries().last()->values.leftSplit, 72);
    for (const TAudioFileMapEntry* e : map.entries())
        EXPECT_EQ(e->values.loopOn, 1);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();

    const QString song = tempPath("sampler.ens");
    ASSERT_TRUE(app->document().saveAs(song));

    // A note on each zone: key 67 plays the low sound a fifth up, key 76 the high
    // one a major third up.
    struct Note {
        int key;
        double on, off;
        double soundHz; // of the zone's sound at its root key
        int root;
    };
    const Note notes[] = {{67, 0.1, 0.9, 220.0, 60}, {76, 1.2, 2.0, 880.0, 72}};
    TMidiFileWriter midi;
    const int track = midi.addTrack();
    for (const Note& n : notes) {
        midi.addMessageAt(track, n.on, 0x90, static_cast<uint8_t>(n.key), 100);
        midi.addMessageAt(track, n.off, 0x80, static_cast<uint8_t>(n.key), 0);
    }
    const QString notesFile = tempPath("notes.mid"), rendered = tempPath("rendered.wav");
    TStr error;
    ASSERT_TRUE(midi.writeFile(ts(notesFile), 0, error)) << error.c_str();
    TChildProcess render;
    ASSERT_TRUE(
        render.start({renderProgram(), song.toStdString(), "--midi", notesFile.toStdString(),
                      "--seconds", "2.5", "-o", rendered.toStdString()},
                     tempPath("render.log").toStdString()));
    ASSERT_EQ(render.wait(60.0), 0) << TTempFolder::contents(tempPath("render.log").toStdString());

    const std::vector<float> left = leftChannel(rendered);
    for (const Note& n : notes) {
        // Half a second from 0.2 s into the note.
        const size_t from = static_cast<size_t>((n.on + 0.2) * 44100);
        const size_t to = from + 22050;
        ASSERT_LE(to, left.size());
        const double expected = n.soundHz * std::pow(2.0, (n.key - n.root) / 12.0);
        // A band of a fifth either way: an octave or a zone's root key wrong is out.
        EXPECT_NEAR(strongestHz(left, from, to, 44100, expected / 1.5, expected * 1.5, 0.25),
                    expected, expected * 0.003)
            << "key " << n.key;
    }
}

} // namespace
