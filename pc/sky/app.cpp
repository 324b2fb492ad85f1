// The application object: timers, idle actions and command routing.
#include "sky/app.h"

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "sky/guard.h"
#include "sky/hint.h"
#include "sky/mainframe.h"

namespace {
DApp* gApp = nullptr;
}

DApp::DApp() : m_hint(std::make_unique<DHint>(m_timers)), m_idleTimer(std::make_unique<QTimer>()) {
    gApp = this;
    // A zero interval fires whenever the event queue has nothing else to do.
    m_idleTimer->setInterval(0);
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { runIdle(); });
}

DApp::~DApp() {
    if (gApp == this) gApp = nullptr;
}

DApp* DApp::instance() {
    return gApp;
}

void DApp::addIdle(DTimerCallback action, void* arg) {
    m_idle.push_back({action, arg});
    if (!m_idleTimer->isActive()) m_idleTimer->start();
}

void DApp::removeIdle(DTimerCallback action, void* arg) {
    for (Idle& i : m_idle)
        if (i.action == action && i.arg == arg) i.action = nullptr;
}

int32_t DApp::idleCount() const {
    return static_cast<int32_t>(
        std::count_if(m_idle.begin(), m_idle.end(), [](const Idle& i) { return i.action; }));
}

void DApp::runIdle() {
    const size_t n = m_idle.size();
    for (size_t i = 0; i < n; ++i) {
        const DTimerCallback action = m_idle[i].action;
        if (!action) continue;
        int32_t again = 0; // an action that raised runs no more
        runGuarded([&] { again = action(m_idle[i].arg); });
        if (again == 0 && m_idle[i].action == action) m_idle[i].action = nullptr;
    }
    std::erase_if(m_idle, [](const Idle& i) { return !i.action; });
    if (m_idle.empty()) m_idleTimer->stop();
}

ICommandTarget* DApp::activeChild() const {
    if (!m_frame) return nullptr;
    // The current sub-window stays current while the frame itself is inactive (a
    // dialog on top, or no window system focus at all offscreen).
    QMdiSubWindow* sub = m_frame->mdi()->currentSubWindow();
    return sub ? dynamic_cast<ICommandTarget*>(sub->widget()) : nullptr;
}

const DCmd* DApp::route(int32_t id) const {
    return routeCommand(id, activeChild(), const_cast<DApp*>(this));
}

DRouter DApp::router() {
    return [this](int32_t id) { return route(id); };
}

bool DApp::execute(int32_t id) {
    const DCmd* cmd = route(id);
    if (!cmd || !cmd->isEnabled()) return false;
    runCommand(cmd);
    return true;
}

bool DApp::isEnabled(int32_t id) const {
    const DCmd* cmd = route(id);
    return cmd && cmd->isEnabled();
}
