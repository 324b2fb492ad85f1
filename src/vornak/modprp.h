// The property dialog of a module: built from its type's field table, filled from the
// module, and on OK every changed field applied as one "Change Properties" undo step.
//
// Instruments open TInstrPrp (instrprp.h) instead; ports TPortPrp (portprp.h).
// Thread: user-interface thread.
#pragma once

#include <memory>

#include <QString>

#include "sky/prpsheet.h"

class KSModul;
class QWidget;

class TModPrp {
  public:
    // Builds the dialog of the module's type, captioned "<label> - Properties", filled.
    TModPrp(KSModul& module, QWidget* parent = nullptr);
    ~TModPrp();
    TModPrp(const TModPrp&) = delete;
    TModPrp& operator=(const TModPrp&) = delete;

    int32_t dialog() const { return m_dialog; }
    TPrpSheet& sheet() const { return *m_sheet; }
    // Runs the dialog modally; true when OK applied it.
    bool exec();

  private:
    void fill();
    // OK: the changed fields, as one undo step (nothing when none changed).
    void apply();
    void applyRange();
    void applyMidi();
    void applyPanel();
    void applyLabels();
    void applyMemory();
    void repaint();

    KSModul& m_module;
    int32_t m_dialog;
    std::unique_ptr<TPrpSheet> m_sheet;
};

// Opens the properties of a module of a structure: the instrument dialog for an
// instrument, the module dialog otherwise.
void openModuleProperties(KSModul& module, QWidget* parent);
