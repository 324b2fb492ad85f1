// The seam between the structure model and the windows that show it.
//
// The user interface records a container's structure window and an instrument's
// panel window in the node (KSModul::structWnd, KSModul::panelWnd) and implements the
// interfaces below; the model links to no window code. Windows follow the model
// through this seam, as the engine follows it through enginehooks.h:
// - a node that is destroyed (deleted, cut, or replaced when undo, redo, open or new
//   read a document) tells its windows first, while everything of it still exists;
//   they drop every view and close, so no view outlives what it shows;
// - a container whose ports are added or removed (a terminal inside it came or went)
//   tells the structure window that shows it as a box, which drops the views of the
//   old ports at once and builds them again from the model;
// - every node that is destroyed also tells the panel windows of the containers above
//   it, which drop its control views at once.
//
// Thread: user-interface thread only (the model's edits run there).
#pragma once

class KSModul;

class INodeWindow {
  public:
    // The node is about to be destroyed. The model has already cleared its field, so
    // the window must not clear it again.
    virtual void nodeGoing() = 0;

  protected:
    ~INodeWindow() = default;
};

class IStructWnd : public INodeWindow {
  public:
    // A child's ports changed (the pointers of the old ones are no longer valid).
    virtual void childPortsChanged() = 0;

  protected:
    ~IStructWnd() = default;
};

class IPanelWnd : public INodeWindow {
  public:
    // A module of the tree below the panel's container is about to be destroyed: its
    // views on the panel go at once.
    virtual void moduleGoing(const KSModul& module) = 0;

  protected:
    ~IPanelWnd() = default;
};
