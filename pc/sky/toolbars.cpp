// The dockable toolbars and their stored places.
#include "sky/toolbars.h"

#include <string>

#include <QMainWindow>
#include <QToolBar>

#include "base/settings.h"

namespace {

// Reads and writes the two toolbars' places through TSettings under keys made by joining a bar's
// name with a part, such as EnsembleBox and Loc into EnsembleBoxLoc. place docks or floats each
// bar from those settings, store writes the current state back, and location turns a bar's dock
// area into the number kept in Loc, which areaOf turns back into an area.
TStr key(const char* bar, const char* part) {
    return TStr((std::string(bar) + part).c_str());
}

// "ShowEnsembleBox", "ShowInstrumentBox": whether the bar is shown.
TStr shownKey(const char* bar) {
    return TStr((std::string("Show") + bar).c_str());
}

// Loc 0 never reaches this function, because placeBar floats such a bar first; an unknown value
// such as 7 docks at the top.
Qt::ToolBarArea areaOf(int32_t location) {
    switch (location) {
    case 2:
        return Qt::BottomToolBarArea;
    case 3:
        return Qt::LeftToolBarArea;
    case 4:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

// These names serve both as the setting prefixes and as the bars' object names.
constexpr const char* kEnsembleKey = "EnsembleBox";
constexpr const char* kInstrumentKey = "InstrumentBox";

} // namespace

DToolBars::DToolBars(QMainWindow& frame)
    : m_frame(frame), m_ensemble(new QToolBar("Ensemble Control Box", &frame)),
      m_instrument(new QToolBar("Instrument Control Box", &frame)) {
    m_ensemble->setObjectName(kEnsembleKey);
    m_instrument->setObjectName(kInstrumentKey);
}

void DToolBars::place() {
    placeBar(m_ensemble, kEnsembleKey);
    placeBar(m_instrument, kInstrumentKey);
    // Both at the top: the ensemble bar on a row above the instrument bar.
    if (location(m_ensemble) == 1 && location(m_instrument) == 1)
        m_frame.insertToolBarBreak(m_instrument);
}

void DToolBars::placeBar(QToolBar* bar, const char* name) {
    // With nothing stored, a bar is shown and docked at the top, because both defaults are 1.
    const bool shown = TSettings::readNumber(shownKey(name), 1) != 0;
    const int32_t loc = TSettings::readNumber(key(name, "Loc"), 1);
    if (loc != 0) {
        m_frame.addToolBar(areaOf(loc), bar);
        bar->setVisible(shown);
        return;
    }
    const int32_t x = TSettings::readNumber(key(name, "X"), 0);
    const int32_t y = TSettings::readNumber(key(name, "Y"), 0);
    const int32_t w = TSettings::readNumber(key(name, "W"), 0);
    const int32_t h = TSettings::readNumber(key(name, "H"), 0);
    m_frame.addToolBar(Qt::TopToolBarArea, bar);
    // A toolbar floats when it is its own tool window.
    bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    bar->move(x, y);
    // A stored width or height of 0, which is also the default, keeps the bar's own size.
    if (w > 0 && h > 0) bar->resize(w, h);
    bar->setVisible(shown);
}

int32_t DToolBars::location(const QToolBar* bar) const {
    // Floating takes precedence over the area, so a floating bar stores 0 whatever area it was
    // added to.
    if (bar->isFloating()) return 0;
    switch (m_frame.toolBarArea(const_cast<QToolBar*>(bar))) {
    case Qt::BottomToolBarArea:
        return 2;
    case Qt::LeftToolBarArea:
        return 3;
    case Qt::RightToolBarArea:
        return 4;
    default:
        return 1;
    }
}

void DToolBars::store() const {
    TSettingsBatch batch;
    storeBar(m_ensemble, kEnsembleKey);
    storeBar(m_instrument, kInstrumentKey);
}

void DToolBars::storeBar(const QToolBar* bar, const char* name) const {
    // The rectangle is written for docked bars too, but placeBar reads X, Y, W and H only when Loc
    // is 0.
    const QRect r = bar->geometry();
    TSettings::writeNumber(shownKey(name), bar->isHidden() ? 0 : 1);
    TSettings::writeNumber(key(name, "Loc"), location(bar));
    TSettings::writeNumber(key(name, "X"), r.x());
    TSettings::writeNumber(key(name, "Y"), r.y());
    TSettings::writeNumber(key(name, "W"), r.width());
    TSettings::writeNumber(key(name, "H"), r.height());
}
