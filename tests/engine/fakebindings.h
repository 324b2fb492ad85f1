// A control-binding keeper for tests: bindings and selection kept beside the
// modules, as the panel layer would keep them.
#pragma once

#include <map>

#include "engine/dispatch.h"

class FakeBindings : public IControlBindings {
  public:
    KMidiBinding binding(const KSModul& m) const override {
        auto it = bindings.find(&m);
        return it == bindings.end() ? KMidiBinding{} : it->second;
    }
    void setBinding(KSModul& m, const KMidiBinding& b) override { bindings[&m] = b; }
    bool isSelected(const KSModul& m) const override { return selected.count(&m) != 0; }

    std::map<const KSModul*, KMidiBinding> bindings;
    std::map<const KSModul*, bool> selected;
};
