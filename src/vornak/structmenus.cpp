// The structure window's commands and its context menus.
#include <memory>

#include <QFileInfo>
#include <QMenu>

#include "base/filename.h"
#include "base/message.h"
#include "base/settings.h"
#include "mod/controlmake.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/undo.h"
#include "sky/menus.h"
#include "sky/qtext.h"
#include "vornak/audiocommands.h"
#include "vornak/cmdids.h"
#include "vornak/folders.h"
#include "vornak/insertmenu.h"
#include "vornak/librarymenus.h"
#include "vornak/modgeom.h"
#include "vornak/modprp.h"
#include "vornak/portprp.h"
#include "vornak/solo.h"
#include "vornak/structviews.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

// Where an instrument's or a macro's file dialog starts.
const TStr& workFolder(TVornak& app, bool instrument) {
    return app.folders().get(instrument ? TFolders::kInstrWorkDir : TFolders::kMacroWorkDir);
}

// Modules without a mono switch.
bool isMonoModule(const KSModul& m) {
    // Terminals and group 7 always count; in groups 0 and 1 only the listed type numbers count;
    // every other module has a mono switch.
    static const int32_t kBasic[] = {26,  27,  28,  29,  69,  70,  71,  72,  152, 153, 154, 155,
                                     156, 157, 159, 181, 182, 199, 164, 165, 166, 167, 168};
    static const int32_t kSource[] = {3, 8, 10, 11, 12, 13, 18, 19, 20, 21, 22, 23};
    if (m.isTerminal() || m.group == 7) return true;
    if (m.group == 0)
        return std::find(std::begin(kBasic), std::end(kBasic), m.type) != std::end(kBasic);
    if (m.group == 1)
        return std::find(std::begin(kSource), std::end(kSource), m.type) != std::end(kSource);
    return false;
}

// These group and type pairs get the "Control" menu title and never get the Mono item.
bool isControl(const KSModul& m) {
    return (m.group == 0 && m.type == 151) ||
           (m.group == 1 && (m.type == 0 || m.type == 1 || m.type == 17));
}

} // namespace

// Each entry pairs a command id with an action and, optionally, a test that decides whether the
// item is enabled; the menus built below reach these entries through a router.
void TStructWnd::registerCommands() {
    DCommandTable& t = m_commands;
    t.add(kCmdSaveWindowAs, [this] {
        // With Audio In or Audio Out in the selection the command only shows the message and
        // writes nothing.
        if (selectionHasAudioInOut()) return showMessage(msgNoCutAudioInOut), void();
        const bool instr = m_container.isInstrument();
        TFileName name(workFolder(m_app, instr), TStr(), 0);
        // The file type offered follows the container's kind, instrument or macro; a cancelled
        // dialog leaves everything as it was.
        if (!name.saveDialog("Save Window As", instr ? kFileIsm - 1 : kFileMdl - 1)) return;
        // The window's state is stored before the container is written to the chosen path.
        storeState();
        saveModule(m_container, name.fullPath());
    });
    // The audio commands act on the first selected child.
    const auto onSelected = [this](void (*command)(KSModul&, const TStr&)) {
        return [this, command] {
            if (KSModul* m = firstSelectedChild(m_container))
                command(*m, m_app.folders().get(TFolders::kAudioWorkDir));
        };
    };
    // Enabled only when a child is selected and the given test accepts it.
    const auto whenSelected = [this](bool (*enabled)(const KSModul&)) {
        return [this, enabled] {
            const KSModul* m = firstSelectedChild(m_container);
            return m && enabled(*m);
        };
    };
    t.add(kCmdLoadAudio, onSelected(loadAudio), whenSelected(mayLoadAudio));
    // Reload and overwrite take no folder, so captureless lambdas adapt them to the shared
    // function-pointer signature.
    t.add(kCmdReloadAudio, onSelected([](KSModul& m, const TStr&) { reloadAudio(m); }),
          whenSelected(mayReloadAudio));
    t.add(kCmdExportAudio, onSelected(exportAudio), whenSelected(mayExportAudio));
    t.add(kCmdOverwriteAudio, onSelected([](KSModul& m, const TStr&) { overwriteAudio(m); }),
          whenSelected(mayOverwriteAudio));
    t.add(kCmdCut, [this] { cutSelection(); });
    t.add(kCmdCopy, [this] { copySelection(); });
    // Paste is enabled only while the clipboard file exists as a regular file.
    t.add(
        kCmdPaste, [this] { paste(); }, [] { return QFileInfo(clipboardPath()).isFile(); });
    t.add(kCmdDelete, [this] { deleteSelection(); });
    t.add(kCmdSelectAll, [this] { m_view->selectAll(); });
    t.add(kCmdMute, [this] { toggleMute(); });
    t.add(kCmdMono, [this] { toggleMono(); });
    for (const TInsertItem& item : insertItems()) {
        // Items of groups 5 and 6 are enabled only inside a container that has a parent; an empty
        // std::function gives the others no enabled test.
        const bool terminal = item.group == 5 || item.group == 6;
        t.add(
            item.id, [this, &item] { insertModule(item); },
            terminal ? std::function<bool()>([this] { return m_container.parent != nullptr; })
                     : std::function<bool()>());
    }
    t.add(
        kCmdGotoParent, [this] { m_app.windows().openStructure(*m_container.parent); },
        [this] { return m_container.parent != nullptr; });
    t.add(kCmdProperties, [this] { openModuleProperties(m_container, this); });
    t.add(kCmdInsertMacroFile, [this] {
        TFileName name(m_app.folders().get(TFolders::kMacroWorkDir), TStr(), 0);
        if (name.openDialog("Open Macro", kFileMdl - 1)) insertFile(qs(name.fullPath()));
    });
    t.add(kCmdInsertInstrumentFile, [this] {
        TFileName name(m_app.folders().get(TFolders::kInstrWorkDir), TStr(), 0);
        if (name.openDialog("Open Instrument", kFileIsm - 1)) insertFile(qs(name.fullPath()));
    });
}

// Builds a fresh command table for this click; its actions capture the module and ensemble by
// reference and act on them when the menu item is chosen.
std::unique_ptr<QMenu> TStructWnd::moduleMenu(TModView& view) {
    KSModul& m = view.module;
    DContextMenu cm;
    DCommandTable& t = *cm.table;
    KEnsemble& ens = *m_container.ensemble;
    t.add(kCmdModuleSaveAs, [this, &m] {
        const bool instr = m.isInstrument();
        TFileName name(workFolder(m_app, instr), TStr(), 0);
        if (name.saveDialog("Save As", instr ? kFileIsm - 1 : kFileMdl - 1))
            saveModule(m, name.fullPath());
    });
    t.add(kCmdModuleProperties, [this, &m] { openModuleProperties(m, this); });
    t.add(kCmdModuleStructure, [this, &m] { m_app.windows().openStructure(m); });
    t.add(kCmdModulePanel, [this, &m] { m_app.windows().openPanelFor(m); });
    t.add(
        kCmdModuleMute,
        [this, &m, &ens] {
            // The undo kind is taken from the state before the flip, and the step is recorded
            // before the change; the bracket closes before the view repaints. The last argument
            // marks the item as checked while the module is muted.
            ens.undo().recordNow(m.isMuted() ? kUndoUnmuteModules : kUndoMuteModules, &m);
            {
                KChangeBracket bracket(&ens);
                m.setMuted(!m.isMuted());
            }
            m_view->update();
        },
        {}, [&m] { return m.isMuted(); });
    t.add(
        kCmdModuleMono,
        [this, &m, &ens] {
            // Same order as Mute: undo step from the current state, the flip inside a change
            // bracket, then a repaint; checked while mono is nonzero.
            ens.undo().recordNow(m.mono ? kUndoSetPoly : kUndoSetMono, &m);
            {
                KChangeBracket bracket(&ens);
                m.setMono(!m.mono);
            }
            m_view->update();
        },
        {}, [&m] { return m.mono != 0; });
    // Solo routes the module's first two outputs to the Audio Out (the ensemble's
    // monitoring); a second Solo ends it.
    t.add(
        kCmdModuleSolo,
        [this, &m] {
            // toggleSolo records its own undo step, so none is recorded here.
            toggleSolo(m);
            m_view->update();
        },
        {}, [&m] { return isSoloed(m); });
    // Captured by reference by the load and export actions, which read the folder when they run.
    const TStr& audioFolder = m_app.folders().get(TFolders::kAudioWorkDir);
    t.add(
        kCmdModuleLoadAudio, [&m, &audioFolder] { loadAudio(m, audioFolder); },
        [&m] { return mayLoadAudio(m); });
    t.add(
        kCmdModuleReloadAudio, [&m] { reloadAudio(m); }, [&m] { return mayReloadAudio(m); });
    t.add(
        kCmdModuleExportAudio, [&m, &audioFolder] { exportAudio(m, audioFolder); },
        [&m] { return mayExportAudio(m); });
    t.add(
        kCmdModuleOverwriteAudio, [&m] { overwriteAudio(m); },
        [&m] { return mayOverwriteAudio(m); });
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    // The first test that matches picks the title, so a module that is both a macro and something
    // later is always titled "Macros".
    if (m.isMacro()) {
        menu->setTitle("Macros");
        addCommandItem(menu, kCmdModuleStructure, "&Structure", router);
    } else if (m.isInstrument()) {
        menu->setTitle("Instrument");
        addCommandItem(menu, kCmdModulePanel, "&Panel", router);
        addCommandItem(menu, kCmdModuleStructure, "&Structure", router);
    } else if (m.isAudioIn() || m.isAudioOut()) {
        menu->setTitle("InOut Module");
    } else if (isTapedeck(m)) {
        menu->setTitle("Tapedeck Module");
    } else if (isSamplePlayer(m)) {
        menu->setTitle("Sampler Module");
    } else if (isControl(m)) {
        menu->setTitle("Control");
    } else if (isMonoModule(m)) {
        menu->setTitle("Mono Module");
    } else {
        menu->setTitle("Processing Module");
    }
    addCommandItem(menu, kCmdModuleProperties, "Pr&operties", router);
    // The default item follows the kind: Structure for macros, Panel for instruments, Properties
    // for everything else.
    setDefaultItem(menu, m.isMacro()        ? kCmdModuleStructure
                         : m.isInstrument() ? kCmdModulePanel
                                            : kCmdModuleProperties);
    // Audio items appear only for sample players and tapedecks; export and overwrite only for
    // tapedecks.
    if (isSamplePlayer(m) || isTapedeck(m)) {
        menu->addSeparator();
        addCommandItem(menu, kCmdModuleLoadAudio, "&Load Audio...", router);
        addCommandItem(menu, kCmdModuleReloadAudio, "&Reload Audio", router);
        if (isTapedeck(m)) {
            addCommandItem(menu, kCmdModuleExportAudio, "&Export Audio...", router);
            addCommandItem(menu, kCmdModuleOverwriteAudio, "&Overwrite Audio", router);
        }
    }
    if (m.isContainer()) addCommandItem(menu, kCmdModuleSaveAs, "Sa&ve As...", router);
    // Audio In and Audio Out get none of Mute, Solo and Mono. Solo needs at least one output; Mono
    // is left out for mono modules, instruments and controls.
    if (!m.isAudioIn() && !m.isAudioOut()) {
        menu->addSeparator();
        addCommandItem(menu, kCmdModuleMute, "&Mute", router);
        if (m.outCount() > 0) addCommandItem(menu, kCmdModuleSolo, "&Solo", router);
        if (!isMonoModule(m) && !m.isInstrument() && !isControl(m))
            addCommandItem(menu, kCmdModuleMono, "Mo&no", router);
    }
    // Applies the table's enabled and checked tests to the items just added.
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

// Double-click: a macro opens its structure, an instrument its panel, and any other module except
// Audio In and Audio Out its properties.
void TStructWnd::moduleDefault(TModView& view) {
    if (view.module.isMacro())
        m_app.windows().openStructure(view.module);
    else if (view.module.isInstrument())
        m_app.windows().openPanel(view.module);
    else if (!view.module.isInstrument() && !view.module.isAudioIn() && !view.module.isAudioOut())
        openModuleProperties(view.module, this);
}

// Returns the new control, or null when createControlFor refuses, in which case nothing is
// selected or rebuilt.
KSModul* TStructWnd::createControl(TPortView& port) {
    KSModul& m = port.owner.module;
    KSModul* c = nullptr;
    {
        KChangeBracket bracket(m_container.ensemble);
        c = createControlFor(m, port.number);
        if (!c) return nullptr;
        // The control goes 96 pixels left of the module at the port's height, both snapped: a
        // module at x = 200 gives snapToGrid(104).
        c->pos = {snapToGrid(m.pos.x - 96), snapToGrid(m.pos.y + port.rect.top())};
    }
    // Runs after the bracket has closed, so the new control is part of the ensemble when it is
    // selected.
    selectOnly({c});
    rebuild(); // the port view goes here: nothing of it is used afterwards
    return c;
}

std::unique_ptr<QMenu> TStructWnd::portMenu(TPortView& port) {
    DContextMenu cm;
    DCommandTable& t = *cm.table;
    KEnsemble& ens = *m_container.ensemble;
    // Only input ports get a Create Control action, and only they get its menu item below.
    if (port.in) t.add(kCmdPortCreateControl, [this, &port] { createControl(port); });
    t.add(kCmdPortWire, [this, &port] { m_view->startWire(port); });
    t.add(
        kCmdPortMute,
        [this, &port, &ens] {
            // Recorded as a properties step before the change; the mute toggles kPortDisabled on
            // whichever side the port is, and the check test reads the same bit.
            ens.undo().recordNow(kUndoProperties);
            {
                KChangeBracket bracket(&ens);
                uint8_t& flags = port.in ? port.in->flags : port.out->flags;
                flags ^= kPortDisabled;
            }
            m_view->update();
        },
        {},
        [&port] { return ((port.in ? port.in->flags : port.out->flags) & kPortDisabled) != 0; });
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    menu->setTitle(port.isInput() ? "InPort" : "OutPort");
    if (port.isInput()) addCommandItem(menu, kCmdPortCreateControl, "&Create Control", router);
    addCommandItem(menu, kCmdPortWire, "&Wire/Unwire", router);
    addCommandItem(menu, kCmdPortMute, "&Mute", router);
    // The Properties action only has to be in the table before refreshMenu reads it, so it can be
    // added after the earlier items.
    t.add(kCmdPortProperties, [this, &port] { TPortPrp(port.in, port.out, this).exec(); });
    addCommandItem(menu, kCmdPortProperties, "Pr&operties", router);
    setDefaultItem(menu, kCmdPortProperties);
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

std::unique_ptr<QMenu> TStructWnd::wireMenu(TWireView& wire) {
    DContextMenu cm;
    KInPort* in = wire.to.in;
    KOutPort* out = wire.from.out;
    // The action keeps the two ports rather than the wire view, since rebuild replaces the views.
    cm.table->add(kCmdWireDelete, [this, in, out] {
        // The undo step is recorded before the wire is disconnected; the views are rebuilt
        // afterwards.
        m_container.ensemble->undo().recordNow(kUndoDeleteWire);
        in->disconnect(*out);
        rebuild();
    });
    const DRouter router = cm.router(*this);
    cm.menu->setTitle("Wire");
    addCommandItem(cm.menu.get(), kCmdWireDelete, "&Delete", router);
    return std::move(cm.menu);
}

// The insert items, Paste, Select All and the rest use ids from the window's own table; only the
// library entries get actions in this menu's table.
std::unique_ptr<QMenu> TStructWnd::backgroundMenu() {
    DContextMenu cm;
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    menu->setTitle("Structure");
    buildInsertMenu(menu->addMenu("Modules"), router, false);
    // The library's items insert here, into this window's container.
    m_app.rebuildLibrary();
    TLibraryMenus& library = m_app.library();
    for (const auto kind : {TLibraryMenus::kMacros, TLibraryMenus::kInstruments})
        for (const int32_t id : library.ids(kind))
            cm.table->add(id, [this, path = library.fileOf(id)] { insertFile(path); });
    library.fill(menu->addMenu("Macros"), TLibraryMenus::kMacros, router);
    library.fill(menu->addMenu("Instruments"), TLibraryMenus::kInstruments, router);
    menu->addSeparator();
    addCommandItem(menu, kCmdPaste, "Paste", router);
    addCommandItem(menu, kCmdSelectAll, "Select &All", router);
    addCommandItem(menu, kCmdSaveWindowAs, "Sav&e As...", router);
    addCommandItem(menu, kCmdGotoPanel, "&Panel", router);
    addCommandItem(menu, kCmdGotoParent, "Pa&rent", router);
    addCommandItem(menu, kCmdProperties, "Pr&operties", router);
    refreshMenu(menu, router);
    return std::move(cm.menu);
}
