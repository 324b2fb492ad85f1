// Command items of menus.
#include "sky/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "sky/guard.h"

int32_t commandIdOf(const QAction* action) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // An action whose data does not read as an integer also gives -1, so it is never refreshed or
    // found by id.
    return ok && !action->menu() && !action->isSeparator() ? id : -1;
}

QKeySequence shortcutOfKeyText(const QString& keyText) {
    const QString key = keyText.trimmed();
    // For "Num 7" (five characters), the digit at index 4 gives Key_0 + 7, with the keypad
    // modifier.
    if (key.startsWith("Num ") && key.size() == 5)
        return QKeySequence(Qt::KeypadModifier | (Qt::Key_0 + (key[4].unicode() - '0')));
    // Enter in the resources stands for the main Return key.
    if (key == "Enter") return QKeySequence(Qt::Key_Return);
    if (key == "Alt+Enter") return QKeySequence(Qt::ALT | Qt::Key_Return);
    return QKeySequence(key, QKeySequence::PortableText);
}

void runCommand(const DCmd* cmd) {
    // Enabled is checked again when the command is triggered, because the states set by the last
    // refresh may be stale.
    if (!cmd || !cmd->isEnabled()) return;
    runGuarded(cmd->execute);
}

QAction* addCommandItem(QMenu* menu, int32_t id, const QString& text, DRouter router) {
    QAction* action = makeCommandItem(menu, id, text, std::move(router));
    menu->addAction(action);
    return action;
}

QAction* makeCommandItem(QObject* parent, int32_t id, const QString& text, DRouter router) {
    auto* action = new QAction(text, parent);
    action->setData(id);
    // From "&New\tCtrl+N", the part after the tab, "Ctrl+N", becomes the shortcut.
    const qsizetype tab = text.indexOf('\t');
    if (tab >= 0) {
        action->setShortcut(shortcutOfKeyText(text.mid(tab + 1)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The item holds its own copy of the router, so a context menu's router keeps its shared table
    // alive.
    QObject::connect(action, &QAction::triggered,
                     [id, router = std::move(router)] { runCommand(router(id)); });
    return action;
}

void refreshMenu(QMenu* menu, const DRouter& router) {
    refreshActions(menu->actions(), router);
}

void refreshActions(const QList<QAction*>& actions, const DRouter& router) {
    for (QAction* action : actions) {
        if (action->menu()) {
            refreshMenu(action->menu(), router);
            continue;
        }
        const int32_t id = commandIdOf(action);
        if (id < 0) continue;
        const DCmd* cmd = router(id);
        action->setEnabled(cmd && cmd->isEnabled());
        if (cmd && cmd->text) action->setText(cmd->text());
        const bool checked = cmd && cmd->isChecked();
        // An item stays checkable once it has been checked, so it can show as unchecked; an item
        // that was never checked stays without a check mark.
        action->setCheckable(checked || action->isChecked());
        action->setChecked(checked);
    }
}

QAction* findCommandItem(QMenu* menu, int32_t id) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = findCommandItem(action->menu(), id)) return found;
        } else if (commandIdOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

void setDefaultItem(QMenu* menu, int32_t id) {
    if (QAction* item = findCommandItem(menu, id)) menu->setDefaultAction(item);
}

DContextMenu::DContextMenu() : menu(std::make_unique<QMenu>()) {}

DRouter DContextMenu::router(ICommandTarget& wnd) const {
    // The table pointer is copied, but wnd is held by reference, so the window must outlive every
    // item built from this router.
    return [t = table, &wnd](int32_t id) {
        const DCmd* c = t->find(id);
        return c ? c : wnd.commands().find(id);
    };
}
