// Panel controls found by label path and set from outside the panel: a path names
// exactly one control or is refused with the reason; a value outside the control's
// range is refused and leaves the control where it was.
#include <string>

#include "mod/controlpath.h"
#include "modfixture.h"

namespace {

using namespace types;

class ControlPath : public ::testing::Test {
  protected:
    void SetUp() override {
        KSModul* synth = labelled(add(ens.top(), kInstrument), "Synth");
        cutoff = labelled(add(synth, kFader), "Cutoff");
        cutoff->setRange(0, 127, 0.0f, 127.0f, 0.0);
        KSModul* filter = labelled(add(synth, kMacro), "Filter");
        labelled(add(filter, kFader), "Res")->setRange(0, 127, 1.0f, -1.0f, 0.0);
        labelled(add(ens.top(), kFader), "Twice");
        labelled(add(ens.top(), kFader), "Twice");
        labelled(add(ens.top(), kSine), "Osc");
        wave = labelled(add(ens.top(), kAudioSwitch2), "Wave");
        button = labelled(add(ens.top(), kButton), "Hold");
        button->setRange(0, 127, 0.0f, 2.0f, 0.0);
    }
    static KSModul* labelled(KSModul* m, const char* label) {
        m->label = label;
        return m;
    }

    KEnsemble ens;
    KSModul* cutoff = nullptr;
    KSModul* wave = nullptr;
    KSModul* button = nullptr;
};

TEST_F(ControlPath, APathNamesOneControlOrSaysWhyNot) {
    const struct {
        const char* path;
        const char* found; // label, or the error text
    } cases[] = {
        {"Synth/Cutoff", "Cutoff"},
        {"Synth/Filter/Res", "Res"},
        {"Wave", "Wave"},
        {"Synth/Missing", "no panel control \"Synth/Missing\""},
        {"Synth/Cutoff/More", "no instrument or macro \"Synth/Cutoff\""},
        {"Nowhere/Cutoff", "no instrument or macro \"Nowhere\""},
        {"Osc", "no panel control \"Osc\""},
        {"Cutoff", "no panel control \"Cutoff\""},
        {"", "no panel control \"\""},
        {"Twice", "\"Twice\" is ambiguous: 2 modules in the ensemble are labelled \"Twice\""},
    };
    for (const auto& c : cases) {
        std::string error;
        const KSModul* m = findControl(*ens.top(), c.path, error);
        EXPECT_EQ(m ? std::string(m->label.c_str()) : error, c.found) << c.path;
    }
}

TEST_F(ControlPath, ValuesOutsideTheRangeAreRefused) {
    std::string error;
    EXPECT_TRUE(setControlValue(*cutoff, 80.0, error));
    EXPECT_EQ(cutoff->currentPosition(), 80);
    EXPECT_FALSE(setControlValue(*cutoff, 127.5, error));
    EXPECT_EQ(error, "127.5 is outside the range of \"Cutoff\" (0 to 127)");
    EXPECT_FALSE(setControlValue(*cutoff, -1.0, error));
    EXPECT_EQ(cutoff->currentPosition(), 80) << "a refused value leaves the control alone";

    EXPECT_TRUE(setControlValue(*button, 2.0, error));
    EXPECT_EQ(button->currentPosition(), 64);
    EXPECT_TRUE(setControlValue(*button, 2.0, error));
    EXPECT_EQ(button->currentPosition(), 64) << "a toggle already on stays on";
    EXPECT_FALSE(setControlValue(*button, 3.0, error));

    EXPECT_TRUE(setControlValue(*wave, 0.0, error));
    EXPECT_EQ(wave->currentPosition(), 0);
    EXPECT_TRUE(wave->in(0)->flags & kPortSwitchedOff) << "position 0 passes the last input";
    for (double bad : {2.0, 0.5, -1.0}) {
        EXPECT_FALSE(setControlValue(*wave, bad, error)) << bad;
        EXPECT_EQ(wave->currentPosition(), 0);
    }
    EXPECT_EQ(error, "-1 is not a position of the switch \"Wave\" (0 to 1)");
}

// The edges a value may take: both ends of a range (also of one whose maximum lies
// below its minimum, as "Res" runs from 1 down to -1) and the last position of a
// switch; just past an end is refused.
TEST_F(ControlPath, RangeEndsAndTheLastSwitchPositionAreAccepted) {
    KSModul* res = nullptr;
    {
        std::string error;
        res = findControl(*ens.top(), "Synth/Filter/Res", error);
        ASSERT_NE(res, nullptr) << error;
    }
    const struct {
        KSModul* control;
        double value;
        bool accepted;
        int32_t position; // after an accepted value
    } cases[] = {
        {cutoff, 0.0, true, 0},  {cutoff, 127.0, true, 127}, {cutoff, 127.001, false, 0},
        {res, 1.0, true, 0},     {res, -1.0, true, 127},     {res, 1.001, false, 0},
        {res, -1.001, false, 0}, {button, 0.0, true, 0},     {wave, 1.0, true, 1},
        {wave, 0.0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control->label.c_str() << " = " << c.value);
        std::string error;
        const int32_t before = c.control->currentPosition();
        EXPECT_EQ(setControlValue(*c.control, c.value, error), c.accepted) << error;
        EXPECT_EQ(c.control->currentPosition(), c.accepted ? c.position : before);
        EXPECT_EQ(error.empty(), c.accepted);
    }
}

} // namespace
