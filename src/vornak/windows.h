// TWindows: the editing windows of the document. A structure window or a panel window
// is opened for a container (or brought to the front) and records itself in the
// container; it closes itself when the container goes (mod/nodewindows.h), so every
// open window is found by walking the tree. The owner also carries out the Window
// menu's commands that act on all windows at once and arranges them, and is what a
// panel window asks for the structure windows, other panels and files.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "vornak/panelwnd.h"

class DCommandTable;
class KSModul;
class TStructWnd;
class TVornak;

class TWindows : public IPanelHost {
  public:
    explicit TWindows(TVornak& app) : m_app(app) {}

    // Show Ensemble, Close All Structures, Close All Panels, All Panels to Front, the
    // arrangements, and Goto Panel for the structure windows.
    void registerCommands(DCommandTable& table);

    // Opens the structure window of a container, or brings it to the front.
    TStructWnd* openStructure(KSModul& container);
    TStructWnd* structureOf(const KSModul& container) const;
    // Closes the window; the container keeps its rectangle and scroll position.
    void closeStructure(KSModul& container);
    void closeAllStructures();
    // The containers whose structure windows are open, parents before children.
    std::vector<KSModul*> openContainers() const;

    // Opens the panel of an instrument or of the top module, or brings it to the
    // front; `record` announces "Open Panel" (commands do, reopening does not).
    TPanelWnd* openPanel(KSModul& container, bool record = true);
    TPanelWnd* panelOf(const KSModul& container) const;
    // The panel of the container if it is an instrument, else of the instrument that
    // holds it.
    TPanelWnd* openPanelFor(KSModul& module);
    // Closes the panel ("Close Panel"); the container keeps its rectangle.
    void closePanel(KSModul& container);
    void closeAllPanels();
    void allPanelsToFront();
    // The containers whose panels are open, parents before children.
    std::vector<KSModul*> openPanels() const;

    // Writes every open window's place into its container (before a save).
    void storeStates();
    // Opens the structure windows a loaded file marks open, parents first; the
    // ensemble's own when it marks none.
    void reopenStored();
    // Forgets every window without storing its place (the program is ending).
    void detachAll();

    // The open windows as child-number paths from the top, to open them again in a
    // tree that a snapshot has rebuilt.
    using TPaths = std::vector<std::vector<int32_t>>;
    struct TOpenSet {
        TPaths structures, panels;
    };
    TOpenSet openSet() const;
    void reopen(const TOpenSet& open);

    // --- What the panel windows ask ----------------------------------------------------
    void showStructure(KSModul& container) override { openStructure(container); }
    void showPanel(KSModul& container) override { openPanel(container); }
    TPnt takeStructureInsertPoint(KSModul& container) override;
    void panelSelectionChanged(KSModul& container) override;
    void saveContainerAs(KSModul& container) override;
    void snapshotsChanged() override;

    // Tile Horizontally puts the windows one above the other across the whole width;
    // Tile Vertically puts them side by side across the whole height.
    void tile(bool horizontally);

  private:
    TVornak& m_app;
};
