/*
 * Routes every progress reporter through one replaceable factory function; until a front end
 * installs its own, each reporter is a silent object that ignores positions and finishing.
 */
#include "base/progress.h"

#include "base/tlist.h"

namespace {

class TSilentProgress : public TBase, public IProgress {
  public:
    void setPos(int) override {}
    void finish() override {}
};

IProgress* createSilent(const TStr&, int, int, bool) {
    return new TSilentProgress;
}

TProgressFactory progressFactory = createSilent;

} // namespace

IProgress* createProgress(const TStr& title, int low, int high, bool flag) {
    return progressFactory(title, low, high, flag);
}

void setProgressFactory(TProgressFactory factory) noexcept {
    progressFactory = factory ? factory : createSilent;
}
