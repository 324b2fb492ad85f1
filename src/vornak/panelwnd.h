// TPanelWnd: the panel window of an instrument (its own panel) or of the top module
// (the ensemble panel), a child window of the main frame. It shows one TCtrlView per
// control the panel shows (panelctrl.h), carries out the panel's commands and keys,
// and follows the model: a control that goes loses its view at once (the model's
// seam, mod/nodewindows.h), and after every edit of the tree (the ensemble's change
// count) views are made for new controls and dropped for hidden ones.
//
// Once per 50 ms tick the window looks at the ensemble's change count and at what
// each operable control drew: a control moved by MIDI, a snapshot recall or a key
// repaints on the next tick. Displays repaint through the refresh set (ctrlview.h).
//
// TPanelView is the drawing surface inside the window's scroll area.
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QScrollArea>

#include "base/shared.h"
#include "mod/nodewindows.h"
#include "sky/commands.h"
#include "vornak/vornakwnd.h"

class KSModul;
class QMdiSubWindow;
class QMenu;
class TCtrlView;
class TPanelWnd;
struct TInsertItem;
class TParamStr;

// What a panel window asks of the program around it.
class IPanelHost {
  public:
    virtual void showStructure(KSModul& container) = 0;
    // Opens (or brings to the front) a panel, recording "Open Panel".
    virtual void showPanel(KSModul& container) = 0;
    // Where a module inserted from a panel goes in the container's structure; the
    // point moves on for the next one.
    virtual TPnt takeStructureInsertPoint(KSModul& container) = 0;
    // The selection of the container's modules changed on a panel.
    virtual void panelSelectionChanged(KSModul& container) = 0;
    virtual void saveContainerAs(KSModul& container) = 0;
    // An instrument's snapshots were stored, renamed or deleted.
    virtual void snapshotsChanged() = 0;

  protected:
    ~IPanelHost() = default;
};

// A panel with nothing around it (tests, benchmarks): no structure windows, no other
// panels, no files, no control box.
class TLonePanelHost final : public IPanelHost {
  public:
    void showStructure(KSModul&) override {}
    void showPanel(KSModul&) override {}
    TPnt takeStructureInsertPoint(KSModul&) override { return {8, 8}; }
    void panelSelectionChanged(KSModul&) override {}
    void saveContainerAs(KSModul&) override {}
    void snapshotsChanged() override {}
};

// "Snapshot number must be between 1 and 128." and the frames' Cut/Copy refusal.
extern TParamStr msgPanelCutFrames;

class TPanelView : public TVornakWnd {
  public:
    explicit TPanelView(TPanelWnd& owner);
    TPanelWnd& owner;

  protected:
    void selectionChanged() override;
    void viewsMoved() override;
    void setInsertPoint(QPoint p) override;
    void backgroundContextMenu(const DMouse& m) override;
    void keyAction(int32_t action) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TPanelWnd : public QScrollArea, public ICommandTarget, public IPanelWnd {
  public:
    TPanelWnd(IPanelHost& host, KSModul& container);
    ~TPanelWnd() override;

    KSModul& container() const { return m_container; }
    // The top module's panel is the ensemble panel.
    bool ensemblePanel() const;
    TPanelView& view() const { return *m_view; }
    IPanelHost& host() const { return m_host; }
    DCommandTable& commands() override { return m_commands; }

    std::vector<TCtrlView*> ctrlViews() const;
    TCtrlView* viewOf(const KSModul& module) const;
    // Makes views for shown controls without one, drops those of controls no longer
    // shown, lays every view out again and renews the title.
    void resync();
    // One look at the model (the window's timer calls it; tests call it directly).
    void poll();
    // Lays out the frames again (after a control moved).
    void layoutFrames();

    // --- Edits -----------------------------------------------------------------------
    // Inserts a module of the item into `into` (the panel's container or a frame's),
    // placed on both panels; null when the container refuses.
    KSModul* insertControl(const TInsertItem& item, KSModul& into);
    // Deletes the selected controls shown on this panel ("Delete Control(s)").
    void deleteSelection();
    // Selects every control shown on this panel, and nothing else.
    void selectAll();
    // Up, Down, Page Up, Page Down step the selected controls; Left and Right walk
    // the selection through the panel's controls.
    void keyAction(int32_t action);
    void toggleLock();

    // --- Window state ----------------------------------------------------------------
    void storeState();
    void placeSubWindow(QMdiSubWindow& sub);
    // Records "Close Panel" and keeps the window's place in the container, once; the
    // window is closed by the user or by the application (TWindows::closePanel).
    void closing();
    // The application closes the window itself, without recording "Close Panel".
    void detachFromApp() { m_detached = true; }

    // --- Menus -----------------------------------------------------------------------
    std::unique_ptr<QMenu> ctrlMenu(TCtrlView& view);
    std::unique_ptr<QMenu> backgroundMenu();
    void ctrlDefault(TCtrlView& view, QPoint pos);

    // --- Following the model ---------------------------------------------------------
    void nodeGoing() override;
    void moduleGoing(const KSModul& module) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void registerCommands();
    void resizeContent();
    static int32_t tick(void* self);

    IPanelHost& m_host;
    KSModul& m_container;
    TPanelView* m_view;
    DCommandTable m_commands;
    uint32_t m_seenChanges = 0;
    bool m_detached = false;
    bool m_gone = false;
};
