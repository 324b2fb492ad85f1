// Texts between the lower layers (TStr, UTF-8) and Qt (QString): the one place that
// converts them.
#pragma once

#include <QString>

#include "base/tstr.h"

inline QString qs(const TStr& s) {
    return QString::fromUtf8(s.c_str());
}

inline TStr ts(const QString& s) {
    return TStr(s.toUtf8().constData());
}
