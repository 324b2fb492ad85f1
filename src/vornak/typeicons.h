// The icons of module types (resource numbers 8000..8112), drawn by our own code at
// first use: 32 x 32 pictures of the type's kind of signal work.
#pragma once

#include <cstdint>

#include <QString>

class QPixmap;

// The icon of the number; `name` (the type's name) chooses what it shows.
const QPixmap& typeIcon(int32_t id, const QString& name);
