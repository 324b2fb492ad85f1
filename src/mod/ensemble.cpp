// KEnsemble: the document, its change bracket and monitoring.
#include "mod/ensemble.h"

#include <exception>

#include "base/settings.h"
#include "base/shared.h"
#include "mod/enginehooks.h"
#include "mod/instr.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"

namespace {

// Kept in ascending order, which chooseFactor's midpoint search relies on.
constexpr float kFactors[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
constexpr float kNewEnsembleFactor = 0.75f;
const char* const kTopLabel = "Ensemble";
const char* const kTopDesc = "Top level instrument, containing all other modules and instruments.";

// Pre-order, so each node is visited before its children and the top comes first.
void visitTree(KSModul* node, const std::function<void(KSModul*)>& fn) {
    fn(node);
    for (int32_t i = 0; i < node->childCount(); ++i)
        visitTree(node->child(i), fn);
}

// Walks up the parent chain, so a node counts as inside its own subtree.
bool inSubtree(const KSModul* node, const KSModul* subtree) {
    for (; node; node = node->parent)
        if (node == subtree) return true;
    return false;
}

} // namespace

// A new ensemble also sets the global sample-rate factor; the KScratch constructor leaves it
// untouched.
KEnsemble::KEnsemble() : KEnsemble(KScratch{}) {
    gSampleRateFactor.set(kNewEnsembleFactor);
}

KEnsemble::KEnsemble(KScratch) : TShared(TStr("Ensemble")) {
    m_top = new KSModul(this, nullptr);
    m_top->group = 9;
    m_top->type = 0;
    m_top->makeOwnInstr(true);
    // Without a catalogue record for group 9, type 0, the top stays unbound but still gets its
    // label and description.
    if (const KModType* record = findModType(9, 0)) m_top->bindNew(*record);
    m_top->label = kTopLabel;
    m_top->desc = kTopDesc;
}

KEnsemble::~KEnsemble() {
    endMonitor();
    // One by one, so that each child leaves the engine before it is deleted.
    while (m_top->childCount() > 0)
        m_top->deleteChild(m_top->child(m_top->childCount() - 1));
    // The top itself leaves the engine last, after every child is gone.
    if (m_engine && m_top->run) m_engine->removeModule(*m_top);
    delete m_top;
    m_top = nullptr;
}

void KEnsemble::forEachNode(const std::function<void(KSModul*)>& fn) const {
    if (m_top) visitTree(m_top, fn);
}

void KEnsemble::setMidiPort(IMidiRegistry* port) {
    m_midi = port;
    // Each instrument registers again with the newly installed port.
    forEachNode([](KSModul* m) {
        if (KInstr* instr = m->ownInstr()) instr->registerMidi();
    });
}

// --- Change bracket --------------------------------------------------------------------

void KEnsemble::beginChange() {
    // Only the outermost begin locks and detaches, while nested brackets just count; if detaching
    // throws, the lock and depth are undone before rethrowing.
    if (m_changeDepth++ > 0 || !m_engine) return;
    m_engine->lockEngine();
    try {
        detachAll();
    } catch (...) {
        m_engine->unlockEngine();
        --m_changeDepth;
        throw;
    }
}

void KEnsemble::endChange() {
    // An unmatched end is ignored; only the outermost end counts a change and traces every input
    // again, even when no engine is installed.
    if (m_changeDepth <= 0 || --m_changeDepth > 0) return;
    ++m_changeCount;
    retraceAll();
    if (!m_engine) return;
    IEngineHooks* engine = m_engine;
    // The guard's destructor releases the lock, so it is freed even if analysis, attach or resend
    // throws.
    struct Unlock {
        IEngineHooks* engine;
        ~Unlock() { engine->unlockEngine(); }
    } unlock{engine};
    // Activity is analysed before inputs are attached so compile state is current, and sources
    // resend their values last.
    engine->analyseActivity(*this);
    attachAll();
    engine->resendSources(*this);
}

void KEnsemble::retraceAll() {
    forEachNode([](KSModul* m) {
        for (int32_t i = 0; i < m->inCount(); ++i)
            m->in(i)->retrace();
    });
}

void KEnsemble::detachAll() {
    forEachNode([this](KSModul* m) {
        for (int32_t i = 0; i < m->inCount(); ++i)
            m_engine->detachInput(*m->in(i));
    });
}

void KEnsemble::attachAll() {
    forEachNode([this](KSModul* m) {
        // Containers, out-terminals and switches get no attach; each other node gets
        // inputsAttached once, after its enabled inputs.
        if (m->isContainer() || m->isOutTerminal() || m->isSwitch()) return;
        for (int32_t i = 0; i < m->inCount(); ++i)
            if (!(m->in(i)->flags & kPortDisabled)) m_engine->attachInput(*m->in(i));
        m_engine->inputsAttached(*m);
    });
}

KChangeBracket::KChangeBracket(KEnsemble* ensemble) : m_ensemble(ensemble) {
    if (m_ensemble) m_ensemble->beginChange();
}

KChangeBracket::~KChangeBracket() {
    if (!m_ensemble) return;
    // A destructor must not throw: an error from the engine while closing the bracket
    // is reported as the current error instead of ending the program.
    try {
        m_ensemble->endChange();
    } catch (const TError&) {
        // When another exception is already unwinding, the error is not shown.
        if (std::uncaught_exceptions() == 0) showCurrentError();
    } catch (...) {
    }
}

// --- Monitoring ------------------------------------------------------------------------

bool KEnsemble::monitor(KSModul* node) {
    if (!node || node == m_top || node == m_monitored) return false;
    KChangeBracket change(this);
    endMonitor();
    KOutPort* left = nullptr;
    KOutPort* right = nullptr;
    if (node->isContainer()) {
        // For a container, the monitored signals are the first sources feeding its out-terminals 0
        // and 1.
        auto sourceOf = [node](int32_t n) -> KOutPort* {
            KSModul* t = node->outTerminalFor(n);
            if (!t || t->inCount() < 1 || t->in(0)->sourceCount() < 1) return nullptr;
            return t->in(0)->source(0);
        };
        left = sourceOf(0);
        right = sourceOf(1);
    } else {
        left = node->outCount() > 0 ? node->out(0) : nullptr;
        right = node->outCount() > 1 ? node->out(1) : nullptr;
    }
    m_monitored = node;
    m_monLeft = left;
    m_monRight = right;
    // The signal owners, the node and audioOut are flagged kModForcedSink; the bracket's end then
    // runs the activity analysis with those flags set.
    for (KSModul* m :
         {left ? left->owner : nullptr, right ? right->owner : nullptr, node, audioOut})
        if (m) m->flags |= kModForcedSink;
    return true;
}

void KEnsemble::endMonitor() {
    if (!m_monitored) return;
    KChangeBracket change(this);
    for (KSModul* m : {m_monLeft ? m_monLeft->owner : nullptr,
                       m_monRight ? m_monRight->owner : nullptr, m_monitored, audioOut})
        if (m) m->flags &= ~kModForcedSink;
    m_monitored = nullptr;
    m_monLeft = nullptr;
    m_monRight = nullptr;
}

void KEnsemble::forgetMonitoringOf(KSModul* subtree) {
    // Monitoring ends if the monitored node, either signal owner or audioOut lies in the subtree
    // being removed.
    if (m_monitored &&
        (inSubtree(m_monitored, subtree) || (m_monLeft && inSubtree(m_monLeft->owner, subtree)) ||
         (m_monRight && inSubtree(m_monRight->owner, subtree)) ||
         (audioOut && inSubtree(audioOut, subtree))))
        endMonitor();
    if (audioIn && inSubtree(audioIn, subtree)) audioIn = nullptr;
    if (audioOut && inSubtree(audioOut, subtree)) audioOut = nullptr;
}

// --- Sample rate and document state ----------------------------------------------------

float KEnsemble::chooseFactor(double rate, double deviceRate) {
    constexpr int32_t n = sizeof(kFactors) / sizeof(kFactors[0]);
    // Picks the factor nearest rate/deviceRate, cutting at midpoints; for deviceRate 48000 and
    // rate 60000 the cuts are 30000, 42000, 60000, 84000, and 60000 first falls below 84000, so
    // the result is 1.5.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double midpoint = deviceRate * (kFactors[i] + kFactors[i + 1]) / 2.0;
        if (rate < midpoint) return kFactors[i];
    }
    return kFactors[n - 1];
}

void KEnsemble::applyStoredSampleRate() {
    gSampleRateFactor.set(chooseFactor(sampleRate, gSampleRate.value()));
}

void KEnsemble::setSaved(bool saved) {
    // Observers are notified only on an actual change.
    if (saved == m_saved) return;
    m_saved = saved;
    notifyAllExcept(nullptr);
}

void KEnsemble::loadSettings() {
    // Undo, and with it crash restore, is on unless the user switched it off.
    undoEnabled = TSettings::readNumber("UndoEnabled", 1);
    // Defaults when unset: 20 undo steps, no backups and reloading the last ensemble.
    undoMax = TSettings::readNumber("UndoMax", 20);
    createBackups = TSettings::readNumber("CreateBackups", 0);
    reloadLastEns = TSettings::readNumber("ReloadLastEns", 1);
}

void KEnsemble::storeSettings() const {
    // The writes are grouped in one settings batch held for this scope.
    TSettingsBatch batch;
    TSettings::writeNumber("UndoMax", undoMax);
    TSettings::writeNumber("UndoEnabled", undoEnabled);
    TSettings::writeNumber("CreateBackups", createBackups);
    TSettings::writeNumber("ReloadLastEns", reloadLastEns);
}
