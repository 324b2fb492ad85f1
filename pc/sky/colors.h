// The shared palette of named colours (red, green, blue 0..255). A text drawn with
// the empty colour as its background leaves the background as it is.
#pragma once

#include <QColor>

namespace DColors {
inline const QColor black{0, 0, 0};
inline const QColor white{255, 255, 255};
inline const QColor grey{128, 128, 128};
inline const QColor lightGrey{192, 192, 192};
inline const QColor darkRed{128, 0, 0};
inline const QColor red{255, 0, 0};
inline const QColor darkGreen{0, 128, 0};
inline const QColor green{0, 192, 0};
inline const QColor brightGreen{0, 255, 0};
inline const QColor darkBlue{0, 0, 128};
inline const QColor blue{0, 0, 255};
inline const QColor olive{128, 128, 0};
inline const QColor yellow{255, 255, 0};
inline const QColor purple{128, 0, 128};
inline const QColor magenta{255, 0, 255};
inline const QColor teal{0, 128, 128};
inline const QColor cyan{0, 255, 255};
inline const QColor empty{}; // invalid: a transparent text background
} // namespace DColors
