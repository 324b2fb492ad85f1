// TWindows: the editing windows of the document. A structure window is opened for a
// container (or brought to the front) and records itself in the container; it closes
// itself when the container goes (mod/nodewindows.h), so every open window is found
// by walking the tree. The owner also carries out the Window menu's commands that act
// on all windows at once and arranges them. Panel windows join here.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

class DCommandTable;
class KSModul;
class TStructWnd;
class TVornak;

class TWindows {
  public:
    explicit TWindows(TVornak& app) : m_app(app) {}

    // Show Ensemble, Close All Structures, the arrangements and Goto Parent's
    // application form.
    void registerCommands(DCommandTable& table);

    // Opens the structure window of a container, or brings it to the front.
    TStructWnd* openStructure(KSModul& container);
    TStructWnd* structureOf(const KSModul& container) const;
    // Closes the window; the container keeps its rectangle and scroll position.
    void closeStructure(KSModul& container);
    void closeAllStructures();
    // The containers whose structure windows are open, parents before children.
    std::vector<KSModul*> openContainers() const;
    // Writes every open window's place into its container (before a save).
    void storeStates();
    // Opens the structure windows a loaded file marks open, parents first; the
    // ensemble's own when it marks none.
    void reopenStored();
    // Forgets every window without storing its place (the program is ending).
    void detachAll();

    // The open windows as child-number paths from the top, to open them again in a
    // tree that a snapshot has rebuilt.
    using TOpenSet = std::vector<std::vector<int32_t>>;
    TOpenSet openSet() const;
    void reopen(const TOpenSet& open);

    // Tile Horizontally puts the windows one above the other across the whole width;
    // Tile Vertically puts them side by side across the whole height.
    void tile(bool horizontally);

  private:
    TVornak& m_app;
};
