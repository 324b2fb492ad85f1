// The hint window: it opens after the pointer rested on a view for two checks, follows
// a wire's live values while open (with their lowest and highest), stays open while
// keys are played, and closes when the pointer leaves or hints are switched off.
#include "appfixture.h"
#include "base/valfmt.h"
#include "engine/modrun.h"
#include "sky/app.h"
#include "sky/hint.h"
#include "sky/qtext.h"

namespace {

constexpr int32_t kInsertNotePitch = 1680, kInsertSawtooth = 2000;

class HintTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        app->hint().setActive(false); // the test moves the pointer itself
    }
    void TearDown() override {
        DViewWnd::setHintsShown(true);
        AppTest::TearDown();
    }
    KSModul& insert(int32_t id) {
        EXPECT_TRUE(run(id));
        for (int32_t c = 0; c < top().childCount(); ++c)
            if (top().child(c)->selected) return *top().child(c);
        return top();
    }
    // A point on the wire halfway between its ends.
    static QPoint onWire(const TWireView& w) { return (w.from.anchor() + w.to.anchor()) / 2; }
    static QString shown(float v) { return qs(formatValueShort(v)); }
};

TEST_F(HintTest, AWireHintFollowsItsValuesAndStaysWhileKeysArePlayed) {
    KSModul& pitch = insert(kInsertNotePitch);
    KSModul& saw = insert(kInsertSawtooth);
    {
        // Apart, so that the wire runs over the background.
        KChangeBracket bracket(&app->ensemble());
        saw.pos = {240, 160};
    }
    topWindow().rebuild();
    topWindow().toggleWire(*saw.in(0), *pitch.out(0));
    // Heard, so computed: the sawtooth goes to the Audio Out's left input.
    topWindow().toggleWire(*app->ensemble().audioOut->in(2), *saw.out(0));
    TWireView* found = nullptr;
    for (TWireView* w : topWindow().wireViews())
        if (w->from.out == pitch.out(0)) found = w;
    ASSERT_NE(found, nullptr);
    TWireView& wire = *found;
    TStructView& view = topWindow().view();
    DHint& hint = app->hint();
    const QPoint at = onWire(wire);

    hint.check(&view, at);
    EXPECT_FALSE(hint.isOpen()) << "the pointer has not rested yet";
    hint.check(&view, at);
    ASSERT_TRUE(hint.isOpen());
    EXPECT_EQ(hint.text(), view.hintAt(at));

    KModRun* run = pitch.run;
    ASSERT_NE(run, nullptr) << "the source is computed";
    const int32_t word = wire.from.out->index;
    // The values the source takes while the hint is open; the first line is voice 0's
    // when the source is polyphonic, its only line otherwise.
    struct Step {
        float value;
        float low, high;
    };
    const float first = run->out(0, word);
    const Step steps[] = {
        {first + 12.0f, first, first + 12.0f},
        {first - 3.0f, first - 3.0f, first + 12.0f},
        {first + 5.0f, first - 3.0f, first + 12.0f},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&app->mainFrame(), Qt::Key_Z); // a note on the computer keyboard
        run->out(0, word) = s.value;
        hint.check(&view, at);
        ASSERT_TRUE(hint.isOpen()) << "keys leave the hint open";
        const QString line = hint.text().section('\n', 0, 0);
        EXPECT_TRUE(line.endsWith(shown(s.low) + " ..." + shown(s.high))) << line.toStdString();
    }

    // Away from the wire it closes; back on it, a fresh hint tracks afresh.
    hint.check(&view, QPoint(-1000, -1000));
    EXPECT_FALSE(hint.isOpen());
    hint.check(&view, at);
    hint.check(&view, at);
    ASSERT_TRUE(hint.isOpen());
    EXPECT_TRUE(hint.text().section('\n', 0, 0).endsWith(shown(first + 5.0f)))
        << hint.text().toStdString();

    DViewWnd::setHintsShown(false);
    EXPECT_FALSE(hint.isOpen());
    hint.check(&view, at);
    hint.check(&view, at);
    EXPECT_FALSE(hint.isOpen()) << "hints are off";
}

TEST_F(HintTest, AModuleHintIsItsDescriptionBrokenIntoLines) {
    KSModul& saw = insert(kInsertSawtooth);
    {
        KChangeBracket bracket(&app->ensemble());
        saw.desc = TStr("A sawtooth for the lead voice, bright and a little detuned, with its "
                        "level from the envelope");
    }
    TStructView& view = topWindow().view();
    const QPoint at = viewOf(saw).windowRect().center();
    app->hint().check(&view, at);
    app->hint().check(&view, at);
    ASSERT_TRUE(app->hint().isOpen());
    EXPECT_EQ(app->hint().text(), "A sawtooth for the lead voice, bright and a little detuned,\n"
                                  "with its level from the envelope");
}

} // namespace
