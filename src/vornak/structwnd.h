// TStructWnd: the structure window of one container (the ensemble's top instrument,
// an instrument or a macro), a child window of the main frame. It shows every child
// module as a box with its ports, every wire as a line, and carries out the editing
// commands: insert, delete, cut/copy/paste through the clipboard file, mute, mono,
// wiring, and opening the windows of nested containers. Every edit records its undo
// step before it changes the model and runs inside the model's change bracket.
//
// TStructView is the drawing surface inside the window's scroll area.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include <QScrollArea>

#include "mod/nodewindows.h"
#include "sky/commands.h"
#include "vornak/vornakwnd.h"

class KSModul;
class KInPort;
class KOutPort;
class QMdiSubWindow;
class QMenu;
class TVornak;
class TStructWnd;
class TModView;
class TPortView;
class TWireView;
struct TInsertItem;
class TParamStr;

// "You cannot use Cut, Copy, Delete or Save As\nwith an Audio In or Out."
extern TParamStr msgNoCutAudioInOut;

class TStructView : public TVornakWnd {
  public:
    explicit TStructView(TStructWnd& owner);

    TStructWnd& owner;
    // The structure background; the wire colours follow it.
    static QColor background();
    static void setBackground(const QColor& colour); // stored as StructBG
    static QColor wireColour(bool selected);

    // Wiring with the pointer: a press on a port starts, a release over another port
    // ends (a release over the same port keeps the wire following until the next
    // click).
    void startWire(TPortView& port);
    void dragWire(QPoint pos);
    void endWire(QPoint pos);
    bool wiring() const { return m_wireFrom != nullptr; }

    TTView* viewAt(QPoint pos) const override;

  protected:
    void paintBackground(QPainter& p, const QRect& dirty) override;
    void paintOverlay(QPainter& p) override;
    void selectionChanged() override;
    void viewsMoved() override;
    void setInsertPoint(QPoint p) override;
    void originMoved(QPoint shift) override;
    void backgroundContextMenu(const DMouse& m) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    TPortView* m_wireFrom = nullptr;
    QPoint m_wireEnd;
    bool m_wireByClick = false;
};

class TStructWnd : public QScrollArea, public ICommandTarget, public IStructWnd {
  public:
    TStructWnd(TVornak& app, KSModul& container);
    ~TStructWnd() override;

    KSModul& container() const { return m_container; }
    TStructView& view() const { return *m_view; }
    DCommandTable& commands() override { return m_commands; }

    // Recreates every view from the model (keeping the selection).
    void rebuild();
    TModView* viewOf(const KSModul& module) const;
    std::vector<TModView*> moduleViews() const;
    std::vector<TWireView*> wireViews() const;

    // Where the next module goes; moves by (16, 16) after each insert.
    QPoint insertPoint() const { return m_insert; }
    void setInsertPoint(QPoint p) { m_insert = p; }
    // When a box lies at the insert point, the point moves below every box, so that
    // a file opened into the structure lands in free space.
    void moveInsertPointToFreeSpace();

    // --- Edits ---------------------------------------------------------------------
    KSModul* insertModule(const TInsertItem& item);
    void insertFile(const QString& path);
    void deleteSelection();
    // Writes the selected modules with the wires between them into the clipboard
    // file; false (with the message) when the selection holds an Audio In or Out.
    bool copySelection();
    void cutSelection();
    void paste();
    // Removes the wire between the two ports, or draws it when there is none.
    void toggleWire(KInPort& in, KOutPort& out);
    void toggleMute();
    // A fader or button for an input, 96 pixels left of its module, wired to it and
    // ranged from the input's slot; null when the input takes no control.
    KSModul* createControl(TPortView& port);
    void toggleMono();

    // The clipboard file "paste" in the temporary folder.
    static QString clipboardPath();

    // --- Menus (built for a view; shown by the views) ----------------------------------
    std::unique_ptr<QMenu> moduleMenu(TModView& view);
    std::unique_ptr<QMenu> portMenu(TPortView& port);
    std::unique_ptr<QMenu> wireMenu(TWireView& wire);
    std::unique_ptr<QMenu> backgroundMenu();
    // The default item of a module's menu (double-click).
    void moduleDefault(TModView& view);

    // --- Window state ------------------------------------------------------------------
    // Writes rectangle, scroll position and the open state (window state word 1) into
    // the container.
    void storeState();
    // Places the sub-window at the container's stored rectangle.
    void placeSubWindow(QMdiSubWindow& sub);
    // The drawing surface grew to the left or up by `shift` (a module went to a
    // negative position): the scroll position follows, so nothing jumps.
    void followOrigin(QPoint shift);
    // The application closes the window itself (it keeps the container's state).
    void detachFromApp() { m_detached = true; }

    // --- Following the model -------------------------------------------------------------
    // The container goes: every view goes at once and the window closes.
    void nodeGoing() override;
    // A child's ports changed: its views go at once and the window rebuilds.
    void childPortsChanged() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void registerCommands();
    // The drawing surface fills the visible area and grows with the views.
    void resizeContent();
    bool selectionHasAudioInOut() const;
    void selectOnly(const std::vector<KSModul*>& modules);

    TVornak& m_app;
    KSModul& m_container;
    TStructView* m_view;
    DCommandTable m_commands;
    QPoint m_insert{8, 8};
    std::set<std::pair<const KInPort*, const KOutPort*>> m_selectedWires;
    bool m_detached = false;
    bool m_gone = false; // the container has been destroyed
};
