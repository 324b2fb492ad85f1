// The command-line renderer: a render of a saved ensemble with a MIDI file gives a
// complete WAV file of the expected length; every refusal gives its exit code and
// leaves no output file behind.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"
#include "audio/demos.h"
#include "audio/render.h"
#include "base/filename.h"
#include "base/tstr.h"
#include "lib/rendertool.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "samples/audiofile.h"

namespace {

// Each test gets a fresh temporary folder holding pad.ens, the saved pad demo ensemble, and
// song.mid, a single note.
class RenderTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        {
            TOfflineRenderer r;
            buildPadDemo(r.ensemble());
            saveEnsemble(r.ensemble(), TStr(path("pad.ens").c_str()));
        }
        TMidiFileWriter song;
        const int t = song.addTrack();
        // A standard note-on/note-off pair on the first channel: middle C at velocity 100, from
        // 0.1 s to 1.1 s.
        song.addMessageAt(t, 0.1, 0x90, 60, 100);
        song.addMessageAt(t, 1.1, 0x80, 60, 0);
        TStr error;
        ASSERT_TRUE(song.writeFile(TStr(path("song.mid").c_str()), 0, error)) << error.c_str();
    }
    std::string path(const std::string& name) const { return folder.file(name); }
    // Lists the folder's entries, skipping names that start with '.', which covers "." and "..";
    // tests use it to find leftover files.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.path().c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    static bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

    // Prepends the program name as argv[0], like a real command line. The char pointers point into
    // args, which outlives the renderToolMain call.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "quarvel-render");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        return renderToolMain(static_cast<int>(argv.size()), argv.data());
    }

    TTempFolder folder;
};

// The song ends at 1.1 s and the tail adds 0.5 s, so the file holds 1.6 × 44100 = 70560 frames
// after rounding.
TEST_F(RenderTool, RendersTheSongPlusItsTailIntoACompleteWav) {
    ASSERT_EQ(
        run({path("pad.ens"), "--midi", path("song.mid"), "--tail", "0.5", "-o", path("out.wav")}),
        0);
    std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path("out.wav").c_str())));
    EXPECT_EQ(f->channels(), 2);
    EXPECT_EQ(f->rate(), 44100);
    EXPECT_EQ(f->bits(), 16);
    EXPECT_EQ(f->frames(), static_cast<int32_t>((1.1 + 0.5) * 44100 + 0.5));
    // Sound while the note is held, none before it.
    double before = 0, held = 0;
    // readBlock returns how many frames it read, which is fewer at the end of the file, so n
    // bounds the inner loop.
    for (int32_t at = 0; at < f->frames(); at += TAudioFile::kBlockFrames) {
        const int32_t n = f->readBlock(at);
        for (int32_t i = 0; i < n; ++i) {
            const double v = std::abs(f->blockValue(i, 0));
            // The first 4410 frames are the 0.1 s before the note-on. Frames 30000 to 48000 (about
            // 0.68 to 1.09 s) fall while the note is held.
            if (at + i < 4410) before = std::max(before, v);
            if (at + i > 30000 && at + i < 48000) held = std::max(held, v);
        }
    }
    EXPECT_EQ(before, 0.0);
    EXPECT_GT(held, 0.01);
    // Only pad.ens, song.mid and out.wav may remain.
    EXPECT_EQ(files().size(), 3u) << "no temporary file left beside the output";
}

// An instrument file is placed in a new ensemble and its audio output wired to both
// channels, as the desktop program opens it.
TEST_F(RenderTool, AnInstrumentFileIsWiredToTheAudioOut) {
    {
        // Builds an instrument in which a saw takes its pitch on input 0 from a 0–127 control, its
        // amplitude on input 1 from a 0–1 control, and feeds a sum into the terminal.
        TOfflineRenderer r;
        KEnsemble& ens = r.ensemble();
        KSModul* inst = nullptr;
        {
            KChangeBracket bracket(&ens);
            inst = ens.top()->createChild(9, 0);
            KSModul* pitch = inst->createChild(1, 7);
            pitch->setRange(0, 127, 0.0f, 127.0f, 0.0);
            KSModul* saw = inst->createChild(0, 88);
            ASSERT_TRUE(saw->in(0)->connect(*pitch->out(0)));
            KSModul* level = inst->createChild(1, 6); // the gate's velocity as amplitude
            level->setRange(0, 127, 0.0f, 1.0f, 0.0);
            ASSERT_TRUE(saw->in(1)->connect(*level->out(0)));
            KSModul* sum = inst->createChild(0, 69);
            ASSERT_TRUE(sum->in(0)->connect(*saw->out(0)));
            KSModul* terminal = inst->createChild(6, 0);
            ASSERT_TRUE(terminal->in(0)->connect(*sum->out(0)));
        }
        // The terminal gives the instrument its single output, which is the one the tool must wire
        // to both channels.
        ASSERT_EQ(inst->outCount(), 1);
        saveModule(*inst, TStr(path("saw.ism").c_str()));
    }
    ASSERT_EQ(
        run({path("saw.ism"), "--midi", path("song.mid"), "--tail", "0", "-o", path("out.wav")}),
        0);
    std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path("out.wav").c_str())));
    // Middle C at velocity 100 from 0.1 s to 1.1 s: a saw of amplitude 100/127 in both
    // channels, silent after the note.
    double peak[2] = {0, 0}, after = 0;
    for (int32_t at = 0; at < f->frames(); at += TAudioFile::kBlockFrames) {
        const int32_t n = f->readBlock(at);
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) {
                const double v = std::abs(f->blockValue(i, c));
                if (at + i > 6000 && at + i < 48000) peak[c] = std::max(peak[c], v);
                if (at + i > 48600) after = std::max(after, v);
            }
    }
    // Velocity 100 scaled to 0–1 gives a peak of about 0.787 in each channel, within 0.02.
    EXPECT_NEAR(peak[0], 100.0 / 127.0, 0.02);
    EXPECT_NEAR(peak[1], 100.0 / 127.0, 0.02);
    EXPECT_EQ(after, 0.0);
}

// A failure reading an input gives exit code 1 and a bad command line gives 2; no case may leave
// out.wav behind.
TEST_F(RenderTool, RefusalsGiveTheirCodeAndNoOutput) {
    std::ofstream(path("bad.ens")) << "not an ensemble at all";
    // A header that says 6 bytes follow and holds only the format (NULs included, so
    // not written through a C string).
    const char truncated[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // The header is 10 bytes; the assert below confirms that all of them, NULs included, reached
    // the file.
    std::ofstream(path("bad.mid"), std::ios::binary).write(truncated, sizeof truncated);
    ASSERT_EQ(std::ifstream(path("bad.mid"), std::ios::binary | std::ios::ate).tellg(),
              std::streamoff(sizeof truncated));
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says; // part of what is printed, or null
    } cases[] = {
        {{path("missing.ens")}, 1, nullptr},
        {{path("bad.ens")}, 1, nullptr},
        {{path("pad.ens"), "--midi", path("bad.mid")}, 1, "Truncated MIDI file header"},
        {{path("pad.ens"), "--midi", path("missing.mid")}, 1, "Could not open the MIDI file"},
        {{path("pad.ens"), "--factor", "1.3"}, 2, nullptr},
        {{path("pad.ens"), "--seconds", "-1"}, 2, nullptr},
        {{path("pad.ens"), "--control-rate", "10"}, 2, nullptr},
        {{path("pad.ens"), "--bogus", "1"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Every case names an output, so a missing -o is never the reason for a refusal.
        args.insert(args.end(), {"-o", path("out.wav")});
        ::testing::internal::CaptureStderr();
        // On failure, the message shows the input and, where the case has an option, that option's
        // name.
        EXPECT_EQ(run(args), c.code) << args[0] << " " << (args.size() > 3 ? args[2] : "");
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (c.says) EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        EXPECT_FALSE(exists(path("out.wav"))) << args[0];
    }
    // An output in a folder that does not exist gives 1; naming no output at all gives 2.
    EXPECT_EQ(run({path("pad.ens"), "--seconds", "1", "-o", path("no/such/folder/out.wav")}), 1);
    EXPECT_EQ(run({path("pad.ens"), "--seconds", "1"}), 2) << "no output named";
}

// A sawtooth whose level comes from the fader "Synth/Level" (0 to 0.5), saved at 0;
// snapshot 3 of the top instrument holds it at 0.5.
class RenderToolPanel : public RenderTool {
  protected:
    // Adds level.ens. The top level's output module takes the Synth instrument's single output on
    // inputs 2 and 3.
    void SetUp() override {
        RenderTool::SetUp();
        TOfflineRenderer r;
        KEnsemble& ens = r.ensemble();
        ens.sampleRate = 44100;
        KSModul* level = nullptr;
        {
            KChangeBracket bracket(&ens);
            KSModul* synth = ens.top()->createChild(4, 0);
            synth->label = "Synth";
            KSModul* pitch = synth->createChild(1, 1);
            // The pitch range is 57 to 57, so the pitch stays fixed at 57 whatever the position.
            pitch->setRange(0, 127, 57.0f, 57.0f, 0.0);
            level = synth->createChild(1, 1);
            level->label = "Level";
            level->setRange(0, 127, 0.0f, 0.5f, 0.0);
            KSModul* saw = synth->createChild(0, 88);
            ASSERT_TRUE(saw->in(0)->connect(*pitch->out(0)));
            ASSERT_TRUE(saw->in(1)->connect(*level->out(0)));
            KSModul* terminal = synth->createChild(6, 0);
            ASSERT_TRUE(terminal->in(0)->connect(*saw->out(0)));
            KSModul* out = ens.top()->createChild(0, 114);
            ASSERT_TRUE(out->in(2)->connect(*synth->out(0)));
            ASSERT_TRUE(out->in(3)->connect(*synth->out(0)));
        }
        // Position 127 is the top of the range, 0.5, and is stored at index 2, which the command
        // line calls snapshot 3. The fader then goes back to 0 before saving, so the file as saved
        // is silent.
        level->setPosition(127);
        ASSERT_TRUE(ens.top()->ownInstr()->storeSnapshot(2));
        level->setPosition(0);
        saveEnsemble(ens, TStr(path("level.ens").c_str()));
    }
    // Peak of the left channel of a half-second render with extra options.
    double peak(std::vector<std::string> options) {
        std::vector<std::string> args = {path("level.ens"), "--seconds", "0.5"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-o", path("out.wav")});
        EXPECT_EQ(run(args), 0);
        std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path("out.wav").c_str())));
        double p = 0;
        // The f check leaves the peak at 0 if the file cannot be opened. Removing out.wav
        // afterwards stops the next call from reading a stale render.
        for (int32_t at = 0; f && at < f->frames(); at += TAudioFile::kBlockFrames) {
            const int32_t n = f->readBlock(at);
            for (int32_t i = 0; i < n; ++i)
                p = std::max(p, std::abs(static_cast<double>(f->blockValue(i, 0))));
        }
        std::remove(path("out.wav").c_str());
        return p;
    }
};

TEST_F(RenderToolPanel, SnapshotAndSetChooseTheControlsBeforeRendering) {
    EXPECT_EQ(peak({}), 0.0) << "as saved";
    EXPECT_NEAR(peak({"--snapshot", "3"}), 0.5, 0.01);
    EXPECT_NEAR(peak({"--set", "Synth/Level=0.25"}), 0.25, 0.01);
    // The combination shows the order: the snapshot sets 0.5, then --set overrides it with 0.1.
    EXPECT_NEAR(peak({"--snapshot", "3", "--set", "Synth/Level=0.1"}), 0.1, 0.01)
        << "controls are set after the snapshot";
}

TEST_F(RenderToolPanel, UnknownControlsAndValuesAreRefusedBeforeAnythingIsWritten) {
    // Refused in turn: an unknown control, an unknown instrument, values outside 0–0.5, a missing
    // value, a non-number, snapshot 5 (never stored), 0, 129, a fractional snapshot and an empty
    // name.
    const std::vector<std::string> refused[] = {
        {"--set", "Synth/Nope=1"},   {"--set", "Nope/Level=1"}, {"--set", "Synth/Level=0.6"},
        {"--set", "Synth/Level=-1"}, {"--set", "Synth/Level"},  {"--set", "Synth/Level=x"},
        {"--snapshot", "5"},         {"--snapshot", "0"},       {"--snapshot", "129"},
        {"--snapshot", "2.5"},       {"--set", "=1"},
    };
    for (const std::vector<std::string>& options : refused) {
        std::vector<std::string> args = {path("level.ens")};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-o", path("out.wav")});
        // Each refusal exits with 2, the command-line code, and creates no file.
        EXPECT_EQ(run(args), 2) << options[0] << " " << options[1];
        EXPECT_FALSE(exists(path("out.wav"))) << options[0] << " " << options[1];
    }
}

// A render refused for a bad input must leave an existing output file untouched; the test reads
// its first word back.
TEST_F(RenderTool, ARefusedRenderKeepsThePreviousFile) {
    std::ofstream(path("out.wav")) << "previous";
    std::ofstream(path("bad.ens")) << "not an ensemble at all";
    EXPECT_EQ(run({path("bad.ens"), "--seconds", "1", "-o", path("out.wav")}), 1);
    std::ifstream in(path("out.wav"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "previous");
}

} // namespace
