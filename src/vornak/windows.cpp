// The editing windows of the document.
#include "vornak/windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/filename.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/undo.h"
#include "sky/commands.h"
#include "sky/mainframe.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/folders.h"
#include "vornak/panelctrl.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"

namespace {

// The child-number path of a node from the top.
std::vector<int32_t> pathOf(const KSModul& node) {
    // Child indices from the top down; the top itself gives an empty path.
    std::vector<int32_t> path;
    for (const KSModul* n = &node; n->parent; n = n->parent)
        path.insert(path.begin(), n->parent->childIndex(n));
    return path;
}

// Gives null when any index on the way is out of range, and top for an empty path.
KSModul* nodeAt(KSModul& top, const std::vector<int32_t>& path) {
    KSModul* n = &top;
    for (int32_t i : path) {
        if (i < 0 || i >= n->childCount()) return nullptr;
        n = n->child(i);
    }
    return n;
}

} // namespace

// Show Ensemble is enabled only while the top has no structure window.
void TWindows::registerCommands(DCommandTable& t) {
    KSModul& top = *m_app.ensemble().top();
    t.add(
        kCmdShowEnsemble, [this, &top] { openStructure(top); },
        [this, &top] { return !structureOf(top); });
    t.add(kCmdCloseAllStructures, [this] { closeAllStructures(); });
    t.add(kCmdCloseAllPanels, [this] { closeAllPanels(); });
    t.add(kCmdAllPanelsToFront, [this] { allPanelsToFront(); });
    // Goto Panel from a structure window (or from nowhere: the ensemble's panel); a
    // panel window registers its own Ctrl+B, back to the structure.
    const auto gotoPanel = [this] {
        // When the active child is not a structure window (a panel, or none), the ensemble's top
        // panel opens.
        auto* wnd = dynamic_cast<TStructWnd*>(m_app.activeChild());
        openPanelFor(wnd ? wnd->container() : *m_app.ensemble().top());
    };
    t.add(kCmdGotoPanel, gotoPanel);
    t.setText(kCmdGotoPanel, [] { return QStringLiteral("Goto &Panel\tCtrl+B"); });
    t.add(kCmdSwitchPanelStructure, gotoPanel);
    QMdiArea* mdi = m_app.mainFrame().mdi();
    // Cascade and Arrange Icons cascade the windows (none is ever minimised to an icon).
    for (const int32_t id : {kCmdCascade, kCmdArrangeIcons})
        t.add(id, [mdi] { mdi->cascadeSubWindows(); });
    t.add(kCmdTileHorizontally, [this] { tile(true); });
    t.add(kCmdTileVertically, [this] { tile(false); });
}

// An open window is brought to the front instead of opening a second one.
TStructWnd* TWindows::openStructure(KSModul& container) {
    QMdiArea* mdi = m_app.mainFrame().mdi();
    if (TStructWnd* wnd = structureOf(container)) {
        mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(wnd->parentWidget()));
        return wnd;
    }
    auto* wnd = new TStructWnd(m_app, container); // records itself in the container
    QMdiSubWindow* sub = m_app.mainFrame().addChild(wnd);
    wnd->placeSubWindow(*sub);
    return wnd;
}

TStructWnd* TWindows::structureOf(const KSModul& container) const {
    return static_cast<TStructWnd*>(container.structWnd);
}

// windowState[1] is set to 0 after storeState, so reopenStored leaves this container closed.
void TWindows::closeStructure(KSModul& container) {
    TStructWnd* wnd = structureOf(container);
    if (!wnd) return;
    wnd->storeState();
    container.windowState[1] = 0; // closed
    wnd->detachFromApp();
    delete wnd->parentWidget(); // the sub-window, and the structure window in it
}

// Collected first, then closed, so the tree walk does not run while windows go.
void TWindows::closeAllStructures() {
    for (KSModul* node : openContainers())
        closeStructure(*node);
}

std::vector<KSModul*> TWindows::openContainers() const {
    std::vector<KSModul*> open;
    m_app.ensemble().forEachNode([&open](KSModul* node) {
        if (node->structWnd) open.push_back(node);
    });
    return open;
}

// Only a new window records the kUndoOpenPanel step, and only when record is true; reopen passes
// false so restoring windows records nothing.
TPanelWnd* TWindows::openPanel(KSModul& container, bool record) {
    QMdiArea* mdi = m_app.mainFrame().mdi();
    if (TPanelWnd* wnd = panelOf(container)) {
        mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(wnd->parentWidget()));
        return wnd;
    }
    if (record) container.ensemble->undo().recordNow(kUndoOpenPanel, &container);
    auto* wnd = new TPanelWnd(*this, container); // records itself in the container
    QMdiSubWindow* sub = m_app.mainFrame().addChild(wnd);
    wnd->placeSubWindow(*sub);
    return wnd;
}

TPanelWnd* TWindows::panelOf(const KSModul& container) const {
    return static_cast<TPanelWnd*>(container.panelWnd);
}

// An instrument gets its own panel; any other module gets the panel of lockOwnerOf.
TPanelWnd* TWindows::openPanelFor(KSModul& module) {
    return openPanel(module.isInstrument() ? module : lockOwnerOf(module));
}

// closing() runs before the sub-window and the panel window in it are deleted.
void TWindows::closePanel(KSModul& container) {
    TPanelWnd* wnd = panelOf(container);
    if (!wnd) return;
    wnd->closing();
    delete wnd->parentWidget(); // the sub-window, and the panel window in it
}

void TWindows::closeAllPanels() {
    for (KSModul* node : openPanels())
        closePanel(*node);
}

// Raised in the order forEachNode visits, so the last visited panel ends up on top.
void TWindows::allPanelsToFront() {
    for (KSModul* node : openPanels())
        if (QWidget* sub = panelOf(*node)->parentWidget()) sub->raise();
}

std::vector<KSModul*> TWindows::openPanels() const {
    std::vector<KSModul*> open;
    m_app.ensemble().forEachNode([&open](KSModul* node) {
        if (node->panelWnd) open.push_back(node);
    });
    return open;
}

void TWindows::storeStates() {
    for (const KSModul* node : openContainers())
        structureOf(*node)->storeState();
    for (const KSModul* node : openPanels())
        panelOf(*node)->storeState();
}

// Opens each container whose windowState[1] is nonzero; with none marked, the top's structure
// window opens, so at least one window is shown.
void TWindows::reopenStored() {
    std::vector<KSModul*> marked;
    m_app.ensemble().forEachNode([&marked](KSModul* node) {
        if (node->isContainer() && node->windowState[1] != 0) marked.push_back(node);
    });
    if (marked.empty()) marked.push_back(m_app.ensemble().top());
    for (KSModul* node : marked)
        openStructure(*node);
}

// The windows are only cut loose from the application here; nothing is closed or deleted.
void TWindows::detachAll() {
    for (const KSModul* node : openContainers())
        structureOf(*node)->detachFromApp();
    for (const KSModul* node : openPanels())
        panelOf(*node)->detachFromApp();
}

// Stored as paths so the set survives a rebuild of the tree.
TWindows::TOpenSet TWindows::openSet() const {
    TOpenSet open;
    for (const KSModul* node : openContainers())
        open.structures.push_back(pathOf(*node));
    for (const KSModul* node : openPanels())
        open.panels.push_back(pathOf(*node));
    return open;
}

// Structure windows reopen only on containers and panels only on instruments or the top, with no
// undo step.
void TWindows::reopen(const TOpenSet& open) {
    KSModul& top = *m_app.ensemble().top();
    for (const auto& p : open.structures)
        if (KSModul* node = nodeAt(top, p); node && node->isContainer()) openStructure(*node);
    for (const auto& p : open.panels)
        if (KSModul* node = nodeAt(top, p); node && (node->isInstrument() || !node->parent))
            openPanel(*node, false);
}

// Hands out the current insert point and moves it by (16, 16): (40, 40) is returned, then (56,
// 56); with no window, {8, 8} is given and nothing changes.
TPnt TWindows::takeStructureInsertPoint(KSModul& container) {
    TStructWnd* wnd = structureOf(container);
    if (!wnd) return {8, 8};
    const QPoint p = wnd->insertPoint();
    wnd->setInsertPoint(p + QPoint(16, 16));
    return {p.x(), p.y()};
}

// The argument is not used: every open structure window repaints.
void TWindows::panelSelectionChanged(KSModul&) {
    // The selection is the modules' own flag: every structure window shows it.
    for (const KSModul* node : openContainers())
        structureOf(*node)->view().update();
}

void TWindows::snapshotsChanged() {
    m_app.ctrlBox().update();
}

// The start folder follows the kind (instrument or macro); a cancelled dialog saves nothing.
void TWindows::saveContainerAs(KSModul& container) {
    const bool instr = container.isInstrument();
    TFileName name(m_app.folders().get(instr ? TFolders::kInstrWorkDir : TFolders::kMacroWorkDir),
                   TStr(), 0);
    if (!name.saveDialog("Save As", instr ? kFileIsm - 1 : kFileMdl - 1)) return;
    saveModule(container, name.fullPath());
}

// Visible, non-minimised windows share the viewport in strips whose edges come from size * i / n,
// so they meet exactly: height 100 and n = 3 gives 0-33, 33-66, 66-100; showNormal first lets a
// maximised window be resized.
void TWindows::tile(bool horizontally) {
    QMdiArea* mdi = m_app.mainFrame().mdi();
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdi->subWindowList())
        if (s->isVisible() && !s->isMinimized()) subs << s;
    if (subs.isEmpty()) return;
    const QRect area = mdi->viewport()->rect();
    const int n = static_cast<int>(subs.size());
    for (int i = 0; i < n; ++i) {
        subs[i]->showNormal();
        if (horizontally) {
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            subs[i]->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            subs[i]->setGeometry(left, 0, right - left, area.height());
        }
    }
}
