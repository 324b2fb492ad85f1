// Menu items bound to command ids. A router finds the command for an id (active child
// window first, then the application; or a view's table first for context menus). An
// item's text is the resource text: "&" marks the mnemonic and the part after a tab is
// the key shown at the right.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QList>
#include <QString>

#include "sky/commands.h"

class QAction;
class QKeySequence;
class QObject;
class QMenu;

using DRouter = std::function<const DCmd*(int32_t id)>;

// The id an item carries (-1 for separators and submenus).
int32_t commandIdOf(const QAction* action);
// Runs the command when it exists and is enabled; an error it raises is shown.
void runCommand(const DCmd* cmd);
// Appends an item that runs the routed command when chosen (and when it is enabled
// at that moment). The key after the tab becomes the item's shortcut.
QAction* addCommandItem(QMenu* menu, int32_t id, const QString& text, DRouter router);
// The same item, not yet in a menu (for inserting it at a place).
QAction* makeCommandItem(QObject* parent, int32_t id, const QString& text, DRouter router);
// Enables and checks every item of the menu and its submenus from the router.
void refreshMenu(QMenu* menu, const DRouter& router);
// The same for items of a toolbar or any list of actions.
void refreshActions(const QList<QAction*>& actions, const DRouter& router);
// The shortcut for a key text of the resources ("Ctrl+N", "Num 0", "Alt+Enter").
QKeySequence shortcutOfKeyText(const QString& keyText);
// The item with the id in the menu or its submenus, or null.
QAction* findCommandItem(QMenu* menu, int32_t id);
// A context menu whose items run the commands of its own table first, then those of
// the window it was opened in. The table lives as long as the menu.
struct DContextMenu {
    std::unique_ptr<QMenu> menu;
    std::shared_ptr<DCommandTable> table = std::make_shared<DCommandTable>();
    DContextMenu();
    DRouter router(ICommandTarget& wnd) const;
};

// Makes the item of the id the menu's default item (shown in bold; what a double click
// on the menu's object does). Nothing when the menu lacks the id.
void setDefaultItem(QMenu* menu, int32_t id);
