// The tapedeck's record buffer: length, loading from and saving to its sound file,
// and engine sample-rate changes.
#include "samples/audiofile.h"
#include "samples/recordbuf.h"
#include "sampletest.h"

namespace {

// Stands in for the host that the record buffer asks for the engine rate and tells of changes.
// Tests set rate to move the engine rate and read changes to count the notifications.
class FakeDeck : public IRecordBufferHost {
  public:
    int rate = 44100;
    // Counts recordBufferChanged calls. The tests expect 1 after construction and 2 after a
    // successful load.
    int changes = 0;
    int engineRate() const override { return rate; }
    void recordBufferChanged() override { ++changes; }
};

// While it lives, it is the message box every message goes to, and its destructor puts back the
// previous one. Messages land in texts instead of being shown, so it must be made before the call
// under test.
class Shown : public IMessageBox {
  public:
    Shown() { m_previous = setMessageBox(this); }
    ~Shown() override { setMessageBox(m_previous); }
    // Asks for no choice: each message must offer only kMsgOk, and 0 is returned as the answer.
    int show(const TStr& text, const TStr&, int buttons) override {
        texts.emplace_back(text.c_str());
        EXPECT_EQ(buttons, kMsgOk);
        return 0;
    }
    std::vector<std::string> texts;

  private:
    IMessageBox* m_previous = nullptr;
};

// Reads the stored 16-bit value straight from interleaved memory at frame*channels+channel. For
// example, frame 5, channel 1 of a stereo buffer is element 11. The first test checks that the
// buffer is 16-bit and interleaved.
int16_t raw(const TAudioBuf& buf, int32_t frame, int channel) {
    return static_cast<const int16_t*>(buf.data())[frame * buf.channels() + channel];
}

} // namespace

// Frames are rate*ms/1000, truncated: 22050 Hz for 10 ms gives 220.5, stored as 220, and 0 ms
// gives an empty buffer.
TEST(RecordBuffer, LengthFollowsTheBufferRate) {
    const struct {
        int rate;
        int32_t ms;
        int32_t frames;
    } cases[] = {{44100, 1000, 44100}, {33075, 1000, 33075}, {22050, 10, 220}, {44100, 0, 0}};
    for (const auto& c : cases) {
        FakeDeck deck;
        deck.rate = c.rate;
        TRecordBuffer rec(deck, 2, c.ms);
        EXPECT_EQ(rec.buffer().frames(), c.frames) << c.rate << " " << c.ms;
        EXPECT_EQ(rec.buffer().bits(), 16);
        EXPECT_TRUE(rec.buffer().interleaved());
        EXPECT_EQ(deck.changes, 1);
        EXPECT_FALSE(rec.hasFile());
        // The recorded count is clamped to the buffer's size, so frames+10 reads back as frames.
        rec.setRecordedFrames(c.frames + 10);
        EXPECT_EQ(rec.recordedFrames(), c.frames);
        rec.setLength(20);
        EXPECT_EQ(rec.recordedFrames(), 0); // new memory holds nothing recorded
    }
}

TEST(RecordBuffer, LoadsEveryFrameAtItsOwnRate) {
    requireSox();
    TScratchDir dir;
    const std::string path = dir.file("half.wav");
    // Makes 0.3 s of stereo at half the engine rate: 6615 frames, or 13230 interleaved samples.
    ASSERT_EQ(runCommand("sox -n -r 22050 -b 16 -c 2 " + path + " synth 0.3 sine 300 sine 500"), 0);
    const std::vector<int> expected = soxSamples(path, 16);
    FakeDeck deck;
    TRecordBuffer rec(deck, 2, 100);
    Shown shown;
    rec.load(TStr(path.c_str()));
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "The sample rate in " + path +
                                  "\nis different from the program's current rate and will be "
                                  "ignored.\nThe file will be played at the program's rate "
                                  "instead.");
    EXPECT_EQ(rec.buffer().rate(), 44100);
    // The buffer takes the file's frame count unchanged, with no resampling, even though its rate
    // reads 44100.
    ASSERT_EQ(int64_t(rec.buffer().frames()) * 2, int64_t(expected.size()));
    EXPECT_EQ(rec.recordedFrames(), rec.buffer().frames());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(raw(rec.buffer(), int32_t(i / 2), int(i % 2)), expected[i]) << i;
    EXPECT_TRUE(rec.hasFile());
    EXPECT_EQ(deck.changes, 2);
}

// A buffer made at 0 ms grows to the file's length, and each mono sample is copied into both
// channels.
TEST(RecordBuffer, MonoFileFillsBothChannels) {
    requireSox();
    TScratchDir dir;
    const std::string path = dir.file("mono.aif");
    ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 1 " + path + " synth 0.05 sine 440"), 0);
    const std::vector<int> expected = soxSamples(path, 16);
    FakeDeck deck;
    TRecordBuffer rec(deck, 2, 0);
    rec.load(TStr(path.c_str()));
    ASSERT_EQ(size_t(rec.buffer().frames()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(raw(rec.buffer(), int32_t(i), 0), expected[i]) << i;
        ASSERT_EQ(raw(rec.buffer(), int32_t(i), 1), expected[i]) << i;
    }
}

TEST(RecordBuffer, SaveWritesTheRecordedFrames) {
    requireSox();
    TScratchDir dir;
    const std::string path = dir.file("deck.wav");
    ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 2 " + path + " synth 0.2 sine 200 sine 700"), 0);
    const std::vector<int> original = soxSamples(path, 16);
    FakeDeck deck;
    TRecordBuffer rec(deck, 2, 0);
    rec.load(TStr(path.c_str()));
    // Only 3000 of the 8820 frames loaded (0.2 s at 44100) count as recorded.
    rec.setRecordedFrames(3000); // the deck recorded less than the buffer holds
    rec.save();
    EXPECT_EQ(soxInfo(path, "-s"), 3000);
    EXPECT_EQ(soxInfo(path, "-r"), 44100);
    const std::vector<int> saved = soxSamples(path, 16);
    // 3000 frames of two channels make 6000 samples, and they match the start of the original.
    ASSERT_EQ(saved.size(), 6000u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), original.begin()));
    // The saved file carries loop off, loop start 0, root key 60 and no analysis.
    std::unique_ptr<TAudioFile> file(TAudioFile::openRead(TStr(path.c_str())));
    EXPECT_FALSE(file->loop().on);
    EXPECT_EQ(file->loop().start, 0);
    EXPECT_EQ(file->loop().rootKey, 60);
    EXPECT_EQ(file->analysis(), nullptr);

    // This buffer was never loaded, so save has no file to write and leaves it without one.
    TRecordBuffer unbound(deck, 1, 10);
    unbound.save(); // nothing to write to
    EXPECT_FALSE(unbound.hasFile());
}

// Both a truncated header and a missing file must raise. The buffer keeps its 441 frames (10 ms at
// 44100), its 100 recorded frames and its unbound state.
TEST(RecordBuffer, BadFileRaisesAndKeepsTheData) {
    TScratchDir dir;
    FakeDeck deck;
    TRecordBuffer rec(deck, 1, 10);
    rec.setRecordedFrames(100);
    writeBytes(dir.file("bad.wav"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    for (const std::string& path : {dir.file("bad.wav"), dir.file("missing.wav")}) {
        EXPECT_NE(raisedText([&] { rec.load(TStr(path.c_str())); }), "(nothing raised)");
        EXPECT_EQ(rec.buffer().frames(), 441);
        EXPECT_EQ(rec.recordedFrames(), 100);
        EXPECT_FALSE(rec.hasFile());
    }
}

// A rate change only relabels the buffer; it does not resample. It warns only when frames are
// recorded and the rate differs.
TEST(RecordBuffer, SampleRateChangeKeepsTheData) {
    FakeDeck deck;
    TRecordBuffer rec(deck, 1, 10);
    // The value is written as 0.5 and read back in its 16-bit form, so the same stored value can
    // be compared after the change.
    rec.buffer().setValue(5, 0, 0.5f);
    const int16_t before = raw(rec.buffer(), 5, 0);
    Shown shown;
    rec.sampleRateChanged(); // same rate: nothing
    deck.rate = 88200;
    rec.sampleRateChanged(); // nothing recorded yet: nothing to warn about
    EXPECT_TRUE(shown.texts.empty());
    rec.setRecordedFrames(200);
    deck.rate = 33075;
    rec.sampleRateChanged();
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "Tapedeck Module contains Audio Data recorded at another Sample "
                              "Rate.\nAudio will be played back at new Sample Rate");
    EXPECT_EQ(rec.buffer().rate(), 33075);
    // Still 441 frames after the move to 33075, and the sample at frame 5 is unchanged.
    EXPECT_EQ(rec.buffer().frames(), 441);
    EXPECT_EQ(raw(rec.buffer(), 5, 0), before);
}
