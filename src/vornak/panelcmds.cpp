// The panel window's commands, its context menus and the double click on a control.
#include <memory>
#include <string_view>

#include <QDialog>
#include <QMenu>

#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/menus.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlview.h"
#include "vornak/insertmenu.h"
#include "vornak/modprp.h"
#include "vornak/panelctrl.h"
#include "vornak/panelwnd.h"
#include "vornak/snapdlg.h"
#include "vornak/solo.h"

namespace {

// The items of the panel's Insert submenu: the "Panel" block of the Insert menu.
bool isPanelItem(const TInsertItem& item) {
    // item.menu may be null; only items whose menu string is exactly "Panel" pass, compared by
    // content rather than by pointer.
    return item.menu && std::string_view(item.menu) == "Panel";
}

// Adds the Panel items in table order and starts a new group wherever the ids jump: ids 5, 6 and 9
// give 5, 6, a separator, 9. Since last stays -1 until the first item, no separator leads the
// submenu.
void addInsertItems(QMenu* menu, const DRouter& router) {
    int32_t last = -1;
    for (const TInsertItem& item : insertItems()) {
        if (!isPanelItem(item)) continue;
        if (last >= 0 && item.id - last > 1) menu->addSeparator();
        last = item.id;
        addCommandItem(menu, item.id, QString::fromUtf8(item.label), router);
    }
}

bool isTapedeck(const KSModul& m) {
    return m.group == kGroupBasic && (m.type == 80 || m.type == 81);
}

} // namespace

void TPanelWnd::registerCommands() {
    DCommandTable& t = m_commands;
    // Each Panel insert item becomes a command that inserts into this panel's container; the
    // lambda keeps a reference to the item from insertItems().
    for (const TInsertItem& item : insertItems())
        if (isPanelItem(item)) t.add(item.id, [this, &item] { insertControl(item, m_container); });
    t.add(kCmdDelete, [this] { deleteSelection(); });
    t.add(kCmdSelectAll, [this] { selectAll(); });
    t.add(kCmdSaveWindowAs, [this] { m_host.saveContainerAs(m_container); });
    // The last lambda reports whether this container's panel is locked.
    t.add(
        kCmdLock, [this] { toggleLock(); }, {}, [this] { return panelLocked(m_container); });
    // instr is taken once, here, so Learn and Store Snapshot act on the instrument the container
    // had when the commands were registered.
    KInstr* instr = m_container.ownInstr();
    t.add(
        kCmdLearn, [instr] { instr->midiLearn.toggle(); }, {},
        [instr] { return instr->midiLearn.value(); });
    // The host hears of changed snapshots only when the dialog is accepted.
    t.add(kCmdStoreSnapshot, [this, instr] {
        if (TSnapPrpDlg(*instr, this).exec() == QDialog::Accepted) m_host.snapshotsChanged();
    });
    for (const int32_t id : {kCmdGotoStructure, kCmdSwitchPanelStructure})
        t.add(id, [this] { m_host.showStructure(m_container); });
    // Parent shows the panel of the nearest instrument above the container, and its middle lambda
    // allows it only while the container has a parent, which the ensemble panel's top module
    // lacks.
    t.add(
        kCmdGotoParent, [this] { m_host.showPanel(lockOwnerOf(m_container)); },
        [this] { return m_container.parent != nullptr; });
    t.add(kCmdProperties, [this] { openModuleProperties(m_container, this); });
}

std::unique_ptr<QMenu> TPanelWnd::backgroundMenu() {
    // The menu lives in the DContextMenu while it is built and is moved out at the end; the router
    // is made from this window.
    DContextMenu cm;
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    menu->setTitle("Panel");
    addInsertItems(menu->addMenu("&Insert"), router);
    menu->addSeparator();
    addCommandItem(menu, kCmdDelete, "&Delete", router);
    addCommandItem(menu, kCmdSelectAll, "Select &All", router);
    addCommandItem(menu, kCmdSaveWindowAs, "Sav&e As...", router);
    menu->addSeparator();
    addCommandItem(menu, kCmdLock, "&Lock", router);
    addCommandItem(menu, kCmdLearn, "Learn", router);
    addCommandItem(menu, kCmdStoreSnapshot, "Store Snapshot", router);
    menu->addSeparator();
    addCommandItem(menu, kCmdGotoStructure, "&Structure", router);
    addCommandItem(menu, kCmdGotoParent, "Pa&rent", router);
    addCommandItem(menu, kCmdProperties, "Pr&operties", router);
    // Structure is the default, the same window a double click on the empty panel opens.
    setDefaultItem(menu, kCmdGotoStructure);
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

std::unique_ptr<QMenu> TPanelWnd::ctrlMenu(TCtrlView& view) {
    KSModul& m = view.module;
    KEnsemble& ens = *m.ensemble;
    if (!m.selected) { // the menu's Delete takes the control it was opened on
        // The other controls lose their selection so the menu acts on this one alone; a control
        // that is already selected keeps any wider selection.
        for (TCtrlView* v : ctrlViews())
            v->module.selected = false;
        m.selected = true;
        m_view->update();
    }
    DContextMenu cm;
    // The control's commands go into the menu's own table and capture m and ens by reference, so
    // they act on the control the menu was opened on.
    DCommandTable& t = *cm.table;
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    t.add(kCmdCtrlProperties, [this, &m] { openModuleProperties(m, this); });
    if (m.isContainer()) {
        // A frame: its container's structure, panel, state and its own Insert submenu.
        t.add(kCmdCtrlStructure, [this, &m] { m_host.showStructure(m); });
        t.add(kCmdCtrlSaveAs, [this, &m] { m_host.saveContainerAs(m); });
        t.add(
            kCmdCtrlMute,
            [&m, &ens] {
                // The undo step is recorded before the flip and named by the current state, so a
                // muted frame records Unmute; the bracket then wraps only the change.
                ens.undo().recordNow(m.isMuted() ? kUndoUnmuteModules : kUndoMuteModules, &m);
                KChangeBracket bracket(&ens);
                m.setMuted(!m.isMuted());
            },
            {}, [&m] { return m.isMuted(); });
        t.add(
            kCmdCtrlSolo, [&m] { toggleSolo(m); }, {}, [&m] { return isSoloed(m); });
        // Inserts from a frame's menu go into that frame, not into the panel's container.
        for (const TInsertItem& item : insertItems())
            if (isPanelItem(item)) t.add(item.id, [this, &item, &m] { insertControl(item, m); });
        if (m.isInstrument()) {
            t.add(kCmdCtrlPanel, [this, &m] { m_host.showPanel(m); });
            menu->setTitle("Ctrl Instrument");
            addCommandItem(menu, kCmdCtrlPanel, "Panel", router);
        } else {
            menu->setTitle("Ctrl Macro");
        }
        addCommandItem(menu, kCmdCtrlStructure, "&Structure", router);
        addCommandItem(menu, kCmdCtrlProperties, "Pr&operties", router);
        addInsertItems(menu->addMenu("&Insert"), router);
        addCommandItem(menu, kCmdCtrlSaveAs, "Sav&e As...", router);
        menu->addSeparator();
        addCommandItem(menu, kCmdCtrlMute, "Mute", router);
        addCommandItem(menu, kCmdCtrlSolo, "Solo", router);
        // Panel is the default for an instrument and Structure for any other frame.
        setDefaultItem(menu, m.isInstrument() ? kCmdCtrlPanel : kCmdCtrlStructure);
    } else {
        // Plain controls get Properties and kCmdDelete, the command deleteSelection serves for
        // every selected control.
        menu->setTitle(isTapedeck(m) ? "Ctrl Tapedeck" : "Ctrl");
        addCommandItem(menu, kCmdCtrlProperties, "Pr&operties", router);
        menu->addSeparator();
        addCommandItem(menu, kCmdDelete, "&Delete", router);
        setDefaultItem(menu, kCmdCtrlProperties);
    }
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

void TPanelWnd::ctrlDefault(TCtrlView& view, QPoint pos) {
    KSModul& m = view.module;
    // Only a double click inside the control's active area goes back to the control. Outside that
    // area, the kind of module picks what opens.
    if (view.activeWindowRect().contains(pos)) {
        // One more press and release of the control.
        DMouse press;
        press.pos = pos;
        view.mousePress(press);
        view.mouseRelease(press);
        return;
    }
    // A macro opens its structure, an instrument its panel, and any other control its properties.
    if (m.isMacro())
        m_host.showStructure(m);
    else if (m.isInstrument())
        m_host.showPanel(m);
    else
        openModuleProperties(m, this);
}
