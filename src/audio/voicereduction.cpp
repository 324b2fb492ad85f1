/*
 * Responds to an engine overload by taking one voice at a time from instruments marked for
 * automatic voice reduction. The port's overload handler, onOverload, only posts runStep to the
 * timer service. step then picks an instrument with choose, lowers its voice count by one and
 * clears the overload. When no instrument qualifies, it shows kOverloadMessage and switches audio
 * off. choose resumes the search after m_lastReduced and starts again from the top when that finds
 * nothing.
 */
#include "audio/voicereduction.h"

#include "audio/audioio.h"
#include "base/message.h"
#include "base/timerservice.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/smodul.h"

const char* const kOverloadMessage =
    "Processor Overload!  Audio processing has been stopped.\n\nThe program cannot reduce "
    "the number of voices further and your\ncomputer cannot generate this number of voices "
    "at the given\nsample rate. Please reduce the sample rate or the complexity\nof the "
    "ensemble and restart audio processing.";

namespace {

// An instrument at one voice no longer qualifies, so each instrument can be reduced down to one
// voice and no further.
bool eligible(const KSModul& node) {
    return node.isInstrument() && (node.flags & kModAutoVoiceReduction) != 0 && node.instr() &&
           node.instr()->voices() > 1;
}

// Depth first, an instrument before its children. Past `after` (once it has been
// met, its own subtree is searched with nothing to skip).
KSModul* search(KSModul* node, const KSModul* after) {
    // The `after` node itself is never returned, even when it is eligible.
    if (node == after)
        after = nullptr;
    else if (!after && eligible(*node))
        return node;
    for (int32_t i = 0; i < node->childCount(); ++i)
        if (KSModul* found = search(node->child(i), after)) return found;
    return nullptr;
}

} // namespace

TVoiceReducer::TVoiceReducer(KEnsemble& ensemble, TAudioInOut& port, IAudioSwitch& audioSwitch,
                             TTimerService& timers)
    : m_ensemble(ensemble), m_port(port), m_switch(audioSwitch), m_timers(timers) {
    m_port.setOverloadHandler(&TVoiceReducer::onOverload, this);
}

TVoiceReducer::~TVoiceReducer() {
    m_port.setOverloadHandler(nullptr, nullptr);
    m_timers.remove(this);
}

void TVoiceReducer::onOverload(void* self) {
    auto* r = static_cast<TVoiceReducer*>(self);
    r->m_timers.post(&TVoiceReducer::runStep, r);
}

void TVoiceReducer::runStep(void* self) {
    static_cast<TVoiceReducer*>(self)->step();
}

KSModul* TVoiceReducer::choose() const {
    KSModul* top = m_ensemble.top();
    if (!top) return nullptr;
    KSModul* found = m_lastReduced ? search(top, m_lastReduced) : nullptr;
    return found ? found : search(top, nullptr);
}

void TVoiceReducer::step() {
    // Returns before choosing, so m_lastReduced also keeps its value.
    if (!m_switch.audioOn()) return; // the overload stays until audio starts again
    KSModul* chosen = choose();
    // Null when nothing qualifies, so the next search starts from the top.
    m_lastReduced = chosen;
    if (chosen) {
        KInstr& instr = *chosen->instr();
        instr.setVoices(instr.voices() - 1);
        m_port.clearOverload();
        if (m_switch.audioOn()) m_switch.refresh();
        return;
    }
    showMessage(TParamStr(kOverloadMessage), kMsgOk);
    if (m_switch.audioOn()) m_switch.switchAudioOff();
}
