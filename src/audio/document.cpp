/*
 * Opens a document path in an ensemble. A path ending in .ism or .mdl, in any letter case, is
 * loaded as a module under the top instrument, and its audio outputs are wired to an Audio Out;
 * any other path goes to loadEnsemble. While it lives, TPortFileSettings is registered as the
 * engine's file settings: it passes loaded values to the engine and reports the running control
 * rate when a file is saved.
 */
#include "audio/document.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/tstr.h"
#include "engine/engine.h"
#include "mod/mod.h"

TPortFileSettings::TPortFileSettings(TEngine& engine, bool followSync)
    : m_engine(engine), m_followSync(followSync) {
    // Registering here and clearing the registration in the destructor keep the structure files
    // from reaching this object after it is gone.
    setEngineFileSettings(this);
}

TPortFileSettings::~TPortFileSettings() {
    setEngineFileSettings(nullptr);
}

KEngineFileSettings TPortFileSettings::get() const {
    KEngineFileSettings s = m_values;
    // Rounds to the nearest whole number, so an engine running at 44.6 Hz reports 45.
    s.controlRate = static_cast<int32_t>(m_engine.controlRate() + 0.5f);
    return s;
}

void TPortFileSettings::set(const KEngineFileSettings& v) {
    m_values = v;
    // A file asking for 10 Hz runs the engine at 25 Hz, and one asking for 5000 Hz runs it at 1600
    // Hz; get() reports the engine's rate, not the stored one.
    m_engine.setControlRate(static_cast<float>(std::clamp(v.controlRate, 25, 1600)));
    m_engine.setTempo(v.tempo);
    m_engine.setExternalSync(m_followSync && v.externalSync != 0);
}

namespace {

bool endsWith(const TStr& text, const char* suffix) {
    const std::string s = text.c_str();
    const std::string x = suffix;
    if (s.size() < x.size()) return false;
    return std::equal(x.rbegin(), x.rend(), s.rbegin(), [](char a, char b) {
        // Only the text is lowered, so suffixes must be given in lower case: "Song.ISM" matches
        // ".ism".
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The first two audio outputs of a node, or the first one twice.
void wireToAudioOut(KEnsemble& ens, KSModul& node) {
    KOutPort* outs[2] = {nullptr, nullptr};
    int32_t found = 0;
    for (int32_t i = 0; i < node.outCount() && found < 2; ++i)
        if (node.out(i)->isAudio()) outs[found++] = node.out(i);
    if (found == 0) return;
    // A node with a single audio output feeds both channels.
    if (found == 1) outs[1] = outs[0];
    KSModul* out = ens.audioOut ? ens.audioOut : ens.top()->createChild(0, 114);
    // Inputs 2 and 3 take the left and right signals, so an Audio Out with fewer than four inputs
    // is left unwired.
    if (!out || out->inCount() < 4) return;
    out->in(2)->connect(*outs[0]);
    out->in(3)->connect(*outs[1]);
}

} // namespace

void loadDocument(KEnsemble& ensemble, const TStr& path) {
    if (endsWith(path, ".ism") || endsWith(path, ".mdl")) {
        KChangeBracket bracket(&ensemble);
        KSModul* node = loadModule(*ensemble.top(), path);
        if (node) wireToAudioOut(ensemble, *node);
        return;
    }
    loadEnsemble(ensemble, path);
}
