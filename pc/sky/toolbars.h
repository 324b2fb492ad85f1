// DToolBars: the two dockable toolbars of the control box ("Ensemble Control Box" and
// "Instrument Control Box") in the main frame's docking areas. Each keeps its place in
// the settings <Name>Loc (0 floating, 1 top, 2 bottom, 3 left, 4 right) and its
// floating rectangle <Name>X, Y, W, H, and whether it is shown in Show<Name>
// (ShowEnsembleBox, ShowInstrumentBox); all are written when the bars are stored.
#pragma once

#include <cstdint>

class QMainWindow;
class QToolBar;

class DToolBars {
  public:
    explicit DToolBars(QMainWindow& frame);
    DToolBars(const DToolBars&) = delete;
    DToolBars& operator=(const DToolBars&) = delete;

    QToolBar* ensembleBar() const { return m_ensemble; }
    QToolBar* instrumentBar() const { return m_instrument; }

    // Puts each bar at its stored place: floating at its rectangle, or docked at its
    // edge; when both dock at the top the ensemble bar lies above the instrument bar.
    void place();
    // Writes each bar's place, rectangle and visibility.
    void store() const;
    // The place of a bar as stored (0 floating, 1..4 the edges).
    int32_t location(const QToolBar* bar) const;

  private:
    void placeBar(QToolBar* bar, const char* key);
    void storeBar(const QToolBar* bar, const char* key) const;

    QMainWindow& m_frame;
    QToolBar* m_ensemble;
    QToolBar* m_instrument;
};
