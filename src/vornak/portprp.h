// The port dialog ("<label> - Properties", or "In - Properties" / "Out - Properties"
// for a port without a label): label and info where the user names the port (ports of
// macros, instruments and terminals), its type, mono and mute. OK applies the changed
// fields as one "Change Properties" undo step.
// Thread: user-interface thread.
#pragma once

#include <memory>

#include "sky/prpsheet.h"

class KInPort;
class KOutPort;
class KSModul;
class QWidget;

class TPortPrp {
  public:
    // Exactly one of in and out is set.
    TPortPrp(KInPort* in, KOutPort* out, QWidget* parent = nullptr);
    ~TPortPrp();
    TPrpSheet& sheet() const { return *m_sheet; }
    bool exec();

  private:
    void apply();
    KSModul& owner() const;
    KInPort* m_in;
    KOutPort* m_out;
    std::unique_ptr<TPrpSheet> m_sheet;
};
