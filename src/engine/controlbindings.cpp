// IControlBindings over the fields of the control's own module.
#include "engine/controlbindings.h"

#include "engine/dispatch.h"
#include "mod/smodul.h"

namespace {

class TModuleControlBindings final : public IControlBindings {
  public:
    KMidiBinding binding(const KSModul& m) const override {
        return KMidiBinding{m.midiRemote, m.midiKind, m.midiNumber, m.midiIncremental};
    }
    void setBinding(KSModul& m, const KMidiBinding& b) override {
        m.midiRemote = b.remote;
        m.midiKind = b.kind;
        m.midiNumber = b.number;
        m.midiIncremental = b.incremental;
    }
    bool isSelected(const KSModul& m) const override { return m.selected; }
};

// Stateless, so constant-initialised: usable before and after every other static.
TModuleControlBindings gModuleBindings;

} // namespace

IControlBindings& moduleControlBindings() {
    return gModuleBindings;
}
