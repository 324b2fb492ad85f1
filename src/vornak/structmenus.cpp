// The structure window's commands and its context menus.
#include <memory>

#include <QFileInfo>
#include <QMenu>

#include "base/filename.h"
#include "base/folders.h"
#include "base/message.h"
#include "base/settings.h"
#include "mod/controlmake.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/undo.h"
#include "sky/menus.h"
#include "vornak/insertmenu.h"
#include "vornak/modgeom.h"
#include "vornak/modprp.h"
#include "vornak/portprp.h"
#include "vornak/qtext.h"
#include "vornak/structviews.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"

namespace {

// A context menu whose items run the commands of its own table first, then those of
// the window. The table lives as long as the menu.
struct TContextMenu {
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    std::shared_ptr<DCommandTable> table = std::make_shared<DCommandTable>();
    DRouter router(ICommandTarget& wnd) {
        return [t = table, &wnd](int32_t id) {
            const DCmd* c = t->find(id);
            return c ? c : wnd.commands().find(id);
        };
    }
};

bool isSamplePlayer(const KSModul& m) {
    return m.group == 0 && (m.type == 130 || m.type == 131 || m.type == 135 || m.type == 136 ||
                            m.type == 170 || m.type == 173 || m.type == 174);
}

bool isTapedeck(const KSModul& m) {
    return m.group == 0 && (m.type == 80 || m.type == 81);
}

// Modules without a mono switch.
bool isMonoModule(const KSModul& m) {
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

bool isControl(const KSModul& m) {
    return (m.group == 0 && m.type == 151) ||
           (m.group == 1 && (m.type == 0 || m.type == 1 || m.type == 17));
}

} // namespace

void TStructWnd::registerCommands() {
    DCommandTable& t = m_commands;
    t.add(1500, [this] {
        if (selectionHasAudioInOut()) return showMessage(msgNoCutAudioInOut), void();
        const bool instr = m_container.isInstrument();
        TFileName name(readFolderSetting(instr ? "InstrWorkDir" : "MacroWorkDir"), TStr(), 0);
        if (!name.saveDialog("Save Window As", instr ? kFileIsm - 1 : kFileMdl - 1)) return;
        storeState();
        saveModule(m_container, name.fullPath());
    });
    t.add(1550, [this] { cutSelection(); });
    t.add(1551, [this] { copySelection(); });
    t.add(
        1552, [this] { paste(); }, [] { return QFileInfo(clipboardPath()).isFile(); });
    t.add(1553, [this] { deleteSelection(); });
    t.add(1554, [this] { m_view->selectAll(); });
    t.add(1555, [this] { toggleMute(); });
    t.add(1556, [this] { toggleMono(); });
    for (const TInsertItem& item : insertItems()) {
        const bool terminal = item.group == 5 || item.group == 6;
        t.add(
            item.id, [this, &item] { insertModule(item); },
            terminal ? std::function<bool()>([this] { return m_container.parent != nullptr; })
                     : std::function<bool()>());
    }
    t.add(
        3022, [this] { m_app.openStructure(*m_container.parent); },
        [this] { return m_container.parent != nullptr; });
    t.add(3003, [this] { openModuleProperties(m_container, this); });
    t.add(3101, [this] {
        TFileName name(readFolderSetting("MacroWorkDir"), TStr(), 0);
        if (name.openDialog("Open Macro", kFileMdl - 1)) insertFile(qs(name.fullPath()));
    });
    t.add(3102, [this] {
        TFileName name(readFolderSetting("InstrWorkDir"), TStr(), 0);
        if (name.openDialog("Open Instrument", kFileIsm - 1)) insertFile(qs(name.fullPath()));
    });
}

std::unique_ptr<QMenu> TStructWnd::moduleMenu(TModView& view) {
    KSModul& m = view.module;
    TContextMenu cm;
    DCommandTable& t = *cm.table;
    KEnsemble& ens = *m_container.ensemble;
    t.add(4011, [this, &m] {
        const bool instr = m.isInstrument();
        TFileName name(readFolderSetting(instr ? "InstrWorkDir" : "MacroWorkDir"), TStr(), 0);
        if (name.saveDialog("Save As", instr ? kFileIsm - 1 : kFileMdl - 1))
            saveModule(m, name.fullPath());
    });
    t.add(4000, [this, &m] { openModuleProperties(m, this); });
    t.add(4012, [this, &m] { m_app.openStructure(m); });
    t.add(
        4014,
        [this, &m, &ens] {
            ens.undo().recordNow(m.isMuted() ? kUndoUnmuteModules : kUndoMuteModules, &m);
            {
                KChangeBracket bracket(&ens);
                m.setMuted(!m.isMuted());
            }
            m_view->update();
        },
        {}, [&m] { return m.isMuted(); });
    t.add(
        4015,
        [this, &m, &ens] {
            ens.undo().recordNow(m.mono ? kUndoSetPoly : kUndoSetMono, &m);
            {
                KChangeBracket bracket(&ens);
                m.setMono(!m.mono);
            }
            m_view->update();
        },
        {}, [&m] { return m.mono != 0; });
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    if (m.isMacro()) {
        menu->setTitle("Macros");
        addCommandItem(menu, 4012, "&Structure", router);
    } else if (m.isInstrument()) {
        menu->setTitle("Instrument");
        addCommandItem(menu, 4013, "&Panel", router);
        addCommandItem(menu, 4012, "&Structure", router);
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
    addCommandItem(menu, 4000, "Pr&operties", router);
    setDefaultItem(menu, m.isMacro() ? 4012 : m.isInstrument() ? 4013 : 4000);
    if (isSamplePlayer(m) || isTapedeck(m)) {
        menu->addSeparator();
        addCommandItem(menu, 4001, "&Load Audio...", router);
        addCommandItem(menu, 4002, "&Reload Audio", router);
        if (isTapedeck(m)) {
            addCommandItem(menu, 4003, "&Export Audio...", router);
            addCommandItem(menu, 4004, "&Overwrite Audio", router);
        }
    }
    if (m.isContainer()) addCommandItem(menu, 4011, "Sa&ve As...", router);
    if (!m.isAudioIn() && !m.isAudioOut()) {
        menu->addSeparator();
        addCommandItem(menu, 4014, "&Mute", router);
        if (!isMonoModule(m) && !m.isInstrument() && !isControl(m))
            addCommandItem(menu, 4015, "Mo&no", router);
    }
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

void TStructWnd::moduleDefault(TModView& view) {
    if (view.module.isMacro())
        m_app.openStructure(view.module);
    else if (!view.module.isInstrument() && !view.module.isAudioIn() && !view.module.isAudioOut())
        openModuleProperties(view.module, this);
}

KSModul* TStructWnd::createControl(TPortView& port) {
    KSModul& m = port.owner.module;
    KSModul* c = nullptr;
    {
        KChangeBracket bracket(m_container.ensemble);
        c = createControlFor(m, port.number);
        if (!c) return nullptr;
        c->pos = {snapToGrid(m.pos.x - 96), snapToGrid(m.pos.y + port.rect.top())};
    }
    selectOnly({c});
    rebuild(); // the port view goes here: nothing of it is used afterwards
    return c;
}

std::unique_ptr<QMenu> TStructWnd::portMenu(TPortView& port) {
    TContextMenu cm;
    DCommandTable& t = *cm.table;
    KEnsemble& ens = *m_container.ensemble;
    if (port.in) t.add(4000, [this, &port] { createControl(port); });
    t.add(4001, [this, &port] { m_view->startWire(port); });
    t.add(
        4002,
        [this, &port, &ens] {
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
    if (port.isInput()) addCommandItem(menu, 4000, "&Create Control", router);
    addCommandItem(menu, 4001, "&Wire/Unwire", router);
    addCommandItem(menu, 4002, "&Mute", router);
    t.add(4003, [this, &port] { TPortPrp(port.in, port.out, this).exec(); });
    addCommandItem(menu, 4003, "Pr&operties", router);
    setDefaultItem(menu, 4003);
    refreshMenu(menu, router);
    return std::move(cm.menu);
}

std::unique_ptr<QMenu> TStructWnd::wireMenu(TWireView& wire) {
    TContextMenu cm;
    KInPort* in = wire.to.in;
    KOutPort* out = wire.from.out;
    cm.table->add(4000, [this, in, out] {
        m_container.ensemble->undo().recordNow(kUndoDeleteWire);
        in->disconnect(*out);
        rebuild();
    });
    const DRouter router = cm.router(*this);
    cm.menu->setTitle("Wire");
    addCommandItem(cm.menu.get(), 4000, "&Delete", router);
    return std::move(cm.menu);
}

std::unique_ptr<QMenu> TStructWnd::backgroundMenu() {
    TContextMenu cm;
    const DRouter router = cm.router(*this);
    QMenu* menu = cm.menu.get();
    menu->setTitle("Structure");
    buildInsertMenu(menu->addMenu("Modules"), router, false);
    menu->addSeparator();
    addCommandItem(menu, 1552, "Paste", router);
    addCommandItem(menu, 1554, "Select &All", router);
    addCommandItem(menu, 1500, "Sav&e As...", router);
    addCommandItem(menu, 3020, "&Panel", router);
    addCommandItem(menu, 3022, "Pa&rent", router);
    addCommandItem(menu, 3003, "Pr&operties", router);
    refreshMenu(menu, router);
    return std::move(cm.menu);
}
