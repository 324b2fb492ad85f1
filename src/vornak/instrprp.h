// The instrument dialog ("<label> - Properties") and the instrument info dialog
// ("<label> - Info"): filled from the instrument, OK applies the changed fields as one
// "Change Properties" undo step.
// Thread: user-interface thread.
#pragma once

#include <memory>

#include "sky/prpsheet.h"

class KSModul;
class QWidget;

class TInstrPrp {
  public:
    TInstrPrp(KSModul& instrument, QWidget* parent = nullptr);
    ~TInstrPrp();
    TPrpSheet& sheet() const { return *m_sheet; }
    bool exec();

  private:
    void apply();
    KSModul& m_node;
    std::unique_ptr<TPrpSheet> m_sheet;
};

class TInstrInfo {
  public:
    TInstrInfo(KSModul& instrument, QWidget* parent = nullptr);
    ~TInstrInfo();
    TPrpSheet& sheet() const { return *m_sheet; }
    bool exec();

  private:
    KSModul& m_node;
    std::unique_ptr<TPrpSheet> m_sheet;
};
