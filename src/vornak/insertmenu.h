// The Insert menu of the structure editor.
#pragma once

#include <cstdint>
#include <span>

#include "sky/menus.h"

class QMenu;

struct TInsertItem {
    const char* menu;  // submenu path ("MIDI > MIDI Out"), "" at the top, null: no item
    const char* label; // menu text
    int32_t id;        // command id
    int32_t group;
    int32_t type;
};

std::span<const TInsertItem> insertItems();
const TInsertItem* findInsertItem(int32_t id);
// Adds the submenus and items; with the file items "Macro..." and "Instrument..." last.
void buildInsertMenu(QMenu* menu, const DRouter& router, bool withFileItems);
