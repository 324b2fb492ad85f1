// TLibraryMenus: the "Macros" and "Instruments" menus, one item per macro or instrument
// file of the library folders, which inserts that file into a structure.
//
// Each menu shows the library folder of its setting (MacroDir, InstrDir) and, below it
// in a submenu of its own, the matching folder of the user's library, where the file
// dialogs save; a folder that is both is shown once. Every sub-folder becomes a
// submenu; folders and files are listed in alphabetical order, folders first. Macro
// files take the numbers 8000.. and instrument files 10000.. in that order; each menu
// ends with "&Open..." (the file dialog). The application scans the folders at start,
// whenever the library folders change and before a menu that holds them opens, so a
// file saved there a moment ago is listed; the main menu's submenus are refilled.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>

#include "sky/menus.h"

class DCommandTable;
class QMenu;
class TParamStr;

// "Invalid path for the macro library..." and its two siblings.
extern TParamStr msgInvalidLibraries;
extern TParamStr msgInvalidInstrumentLibrary;
extern TParamStr msgInvalidMacroLibrary;

class TLibraryMenus {
  public:
    enum TKind : int32_t { kMacros, kInstruments };
    static constexpr int32_t kFirstId[2] = {8000, 10000};
    static constexpr int32_t kLastId[2] = {9999, 11999};

    // Scans the installed folders and the user's library anew.
    void rebuild(const QString& macroDir, const QString& instrumentDir, const QString& userLibrary);
    // One of the three messages when a library folder does not exist; false then.
    static bool validate(const QString& macroDir, const QString& instrumentDir);

    // Fills the menu with the items of the kind and "&Open..."; it is refilled on every
    // rebuild while it exists.
    void attach(QMenu* menu, TKind kind, const DRouter& router);
    // Appends the items of the kind and "&Open..." to a menu built once (a context menu).
    void fill(QMenu* menu, TKind kind, const DRouter& router) const;

    // The file an item inserts; empty for a number that is no item.
    QString fileOf(int32_t id) const;
    // Every item's number, in menu order.
    std::vector<int32_t> ids(TKind kind) const;
    // Registers every item's number with an action on its file; numbers of an earlier
    // scan that are gone stay registered but disabled.
    void registerCommands(DCommandTable& table, std::function<void(const QString&)> insert) const;

  private:
    struct TNode {
        explicit TNode(QString t = {}, int32_t n = 0, QString f = {})
            : title(std::move(t)), id(n), file(std::move(f)) {}
        QString title;
        int32_t id; // 0: a folder
        QString file;
        std::vector<TNode> children;
        bool apart = false; // the user's own folder, apart from the installed library
    };
    void fillNode(QMenu* menu, const TNode& node, const DRouter& router) const;

    TNode m_roots[2];
    std::vector<std::pair<int32_t, QString>> m_files[2];
    struct TAttached {
        QPointer<QMenu> menu;
        TKind kind;
        DRouter router;
    };
    std::vector<TAttached> m_attached;
};
