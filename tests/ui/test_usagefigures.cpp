// Per-module usage figures: while Measure CPU Usage is on, the control box's once-a-second
// reading gives every module of the structure its share, containers the sum of their
// children's, and the boxes show them; switching the measurement off clears them all.
#include <functional>

#include <QAction>
#include <QEvent>
#include <QRegion>
#include <QSet>

#include "midi/midiio.h"
#include "offlineapp.h"
#include "vornak/cmdids.h"
#include "vornak/usagefigures.h"

namespace {

void forEachNode(KSModul& node, const std::function<void(KSModul&)>& visit) {
    visit(node);
    for (int32_t i = 0; i < node.childCount(); ++i)
        forEachNode(*node.child(i), visit);
}

// Paint regions a widget receives.
class PaintLog : public QObject {
  public:
    explicit PaintLog(QWidget& w) { w.installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

class UsageFiguresTest : public OfflineAppTest {
  protected:
    void SetUp() override {
        OfflineAppTest::SetUp();
        app->document().openFile(library("Ensembles/Subtractive.ens"));
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
        for (const int32_t note : {48, 55, 60, 64})
            app->midi().playNote(note, 100);
    }
    // A second of sound in ten display ticks: the last one reads the figures.
    void playSecond() {
        ticks(10);
        QApplication::processEvents();
    }
    bool measuringChecked() {
        app->mainFrame().refreshItems();
        return app->mainFrame().item(kCmdMeasureUsage)->isChecked();
    }
    // A module that computes audio: compiled, with an audio-list entry.
    KSModul* audioModule() {
        return find([this](const KSModul& n) {
            return !n.isContainer() && app->audioPort().audioListIndexOf(n) >= 0;
        });
    }
    // The first node below the top for which `pick` holds.
    KSModul* find(const std::function<bool(const KSModul&)>& pick) {
        KSModul* found = nullptr;
        forEachNode(top(), [&](KSModul& n) {
            if (!found && &n != &top() && pick(n)) found = &n;
        });
        return found;
    }
};

TEST_F(UsageFiguresTest, MeasuringGivesModulesTheirSharesAndContainersTheSum) {
    ASSERT_FALSE(measuringChecked());
    ASSERT_TRUE(app->execute(kCmdMeasureUsage));
    EXPECT_TRUE(measuringChecked());
    playSecond();

    int32_t withFigure = 0;
    forEachNode(top(), [&](KSModul& n) {
        if (n.isContainer()) {
            float sum = 0.0f;
            for (int32_t i = 0; i < n.childCount(); ++i)
                sum += n.child(i)->usage;
            EXPECT_EQ(n.usage, sum) << n.label.c_str();
        } else if (!n.run) {
            EXPECT_EQ(n.usage, 0.0f) << n.label.c_str();
        } else if (n.usage > 0.0f) {
            ++withFigure;
            EXPECT_GE(app->audioPort().audioListIndexOf(n), 0) << n.label.c_str();
        }
    });
    EXPECT_GT(withFigure, 0);
    EXPECT_GT(top().usage, 0.0f);
    // The control box shows the whole structure's figure.
    EXPECT_EQ(box().usageText(), QString::asprintf("%5.1f", top().usage));

    // A box in the top window shows its module's figure in place of its name.
    KSModul* module = audioModule();
    ASSERT_NE(module, nullptr);
    EXPECT_GT(module->usage, 0.0f);
    EXPECT_NE(topWindow().viewOf(*module), nullptr);
}

TEST_F(UsageFiguresTest, AMacroShowsTheSumOfItsChildren) {
    topWindow().insertFile(library("Macros/Chorus.mdl"));
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
    KSModul* macro = find([](const KSModul& n) { return n.isMacro(); });
    ASSERT_NE(macro, nullptr);
    // Wired between the voice's amplifier and the sum of the voices, so that its
    // modules compute.
    KSModul* amp = find([](const KSModul& n) { return n.label == "Amp"; });
    KSModul* voices = find([](const KSModul& n) { return n.label == "}"; });
    ASSERT_TRUE(amp && voices);
    ASSERT_GT(macro->inCount(), 0);
    ASSERT_GT(macro->outCount(), 0);
    topWindow().toggleWire(*macro->in(0), *amp->out(0));
    topWindow().toggleWire(*voices->in(0), *macro->out(0));
    ASSERT_GE(voices->in(0)->findWire(macro->out(0)), 0);
    ASSERT_TRUE(app->execute(kCmdMeasureUsage));
    playSecond();
    float sum = 0.0f;
    for (int32_t i = 0; i < macro->childCount(); ++i)
        sum += macro->child(i)->usage;
    EXPECT_EQ(macro->usage, sum);
    EXPECT_GT(macro->usage, 0.0f);
    EXPECT_GT(top().usage, macro->usage);
}

TEST_F(UsageFiguresTest, ABoxIsRepaintedOnlyWhenWhatItShowsChanges) {
    // Figures the test chooses: the one module's entry reads `after`, every other 0.
    KSModul* module = audioModule();
    ASSERT_NE(module, nullptr);
    struct Case {
        float before, after;
        bool noticed;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false},     {0.0f, 0.04f, true}, // the name gives way to "0.0"
        {0.04f, 0.09f, false},   {0.09f, 0.1f, true},   {0.15f, 0.19f, false},
        {12.31f, 12.39f, false}, {12.39f, 12.4f, true}, {0.5f, 0.0f, true}, // the name again
    };
    for (const Case& c : cases) {
        forEachNode(top(), [](KSModul& n) { n.usage = 0.0f; });
        module->usage = c.before;
        top().usage = c.before;
        QSet<const KSModul*> noticed;
        const float shown = updateUsageFigures(
            top(),
            [&](const KSModul& n, float& usage) {
                usage = &n == module ? c.after : 0.0f;
                return true;
            },
            [&](KSModul& n) { noticed.insert(&n); });
        EXPECT_EQ(module->usage, c.after);
        EXPECT_EQ(shown, c.after);
        // The module and its container, the top, change together here.
        const QSet<const KSModul*> expected =
            c.noticed ? QSet<const KSModul*>{module, &top()} : QSet<const KSModul*>{};
        EXPECT_EQ(noticed, expected) << c.before << " -> " << c.after;
    }

    // The notice the program uses repaints the box in its structure window, and
    // nothing at all is repainted when no box changes.
    QApplication::processEvents();
    TModView* view = topWindow().viewOf(*module);
    ASSERT_NE(view, nullptr);
    for (const float before : {0.0f, 0.25f}) {
        forEachNode(top(), [](KSModul& n) { n.usage = 0.0f; });
        module->usage = before;
        PaintLog log(topWindow().view());
        clearUsageFigures(top(), repaintBoxIn(app->windows()));
        QApplication::processEvents();
        EXPECT_EQ(module->usage, 0.0f);
        if (before > 0.0f)
            EXPECT_TRUE(log.painted.contains(
                topWindow().view().widgetPointOf(view->windowRect().center())));
        else
            EXPECT_TRUE(log.painted.isEmpty());
    }
}

TEST_F(UsageFiguresTest, ACompiledModuleWithoutAnAudioEntryKeepsItsFigure) {
    ASSERT_TRUE(app->execute(kCmdMeasureUsage));
    KSModul* controlOnly = find([this](const KSModul& n) {
        return !n.isContainer() && n.run && app->audioPort().audioListIndexOf(n) < 0;
    });
    ASSERT_NE(controlOnly, nullptr);
    KSModul* notCompiled = find([](const KSModul& n) { return !n.isContainer() && !n.run; });
    ASSERT_NE(notCompiled, nullptr);
    controlOnly->usage = 3.3f;
    notCompiled->usage = 4.4f;
    playSecond();
    EXPECT_EQ(controlOnly->usage, 3.3f);
    EXPECT_EQ(notCompiled->usage, 0.0f);
}

TEST_F(UsageFiguresTest, SwitchingMeasuringOffClearsEveryFigure) {
    ASSERT_TRUE(app->execute(kCmdMeasureUsage));
    playSecond();
    ASSERT_GT(top().usage, 0.0f);
    ASSERT_TRUE(app->execute(kCmdMeasureUsage));
    EXPECT_FALSE(measuringChecked());
    EXPECT_FALSE(app->audioPort().isMeasuring());
    forEachNode(top(), [](KSModul& n) { EXPECT_EQ(n.usage, 0.0f) << n.label.c_str(); });
    // Without the measurement the control box reads the engine's total again and no
    // figure comes back.
    playSecond();
    EXPECT_TRUE(box().usageText().contains('.')) << box().usageText().toStdString();
    forEachNode(top(), [](KSModul& n) { EXPECT_EQ(n.usage, 0.0f) << n.label.c_str(); });
}

} // namespace
