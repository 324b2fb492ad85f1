// DApp: the application object of the framework. It owns the shared timer set and
// the idle actions, knows the main frame, and routes commands: the active child
// window of the frame first, then the application's own table.
//
// One DApp exists while the user interface runs; it is created after QApplication.
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sky/commands.h"
#include "sky/menus.h"
#include "sky/refresh.h"
#include "sky/timers.h"

class DHint;
class DMainFrame;
class QTimer;

class DApp : public ICommandTarget {
  public:
    DApp();
    virtual ~DApp();
    DApp(const DApp&) = delete;
    DApp& operator=(const DApp&) = delete;

    static DApp* instance();

    DTimerSet& timers() { return m_timers; }
    // The hint window of the view windows.
    DHint& hint() { return *m_hint; }
    // The displays that the engine marks for repainting.
    DRefreshSet& refresh() { return m_refresh; }
    // Idle actions run once whenever the event queue is empty; one that returns 0 is
    // removed. Removing is safe from inside an action.
    void addIdle(DTimerCallback action, void* arg);
    void removeIdle(DTimerCallback action, void* arg);
    int32_t idleCount() const;
    // Runs every idle action once (the idle timer calls it; tests call it directly).
    void runIdle();

    DMainFrame* frame() const { return m_frame; }
    DCommandTable& commands() override { return m_commands; }
    // The command table of the frame's current child window, or null.
    ICommandTarget* activeChild() const;
    // The routing rule as a router for menu items.
    DRouter router();
    const DCmd* route(int32_t id) const;
    // Runs the command when someone handles it and it is enabled; false otherwise.
    bool execute(int32_t id);
    bool isEnabled(int32_t id) const;

  protected:
    void setFrame(DMainFrame* frame) { m_frame = frame; }

  private:
    struct Idle {
        DTimerCallback action;
        void* arg;
    };
    DTimerSet m_timers;
    DRefreshSet m_refresh{m_timers};
    std::unique_ptr<DHint> m_hint; // after the timers: it leaves them as it goes
    std::unique_ptr<QTimer> m_idleTimer;
    std::vector<Idle> m_idle;
    DCommandTable m_commands;
    DMainFrame* m_frame = nullptr;
};
