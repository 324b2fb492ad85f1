// Command tables: what a window or the application does for a command id, whether the
// command is enabled, and whether its menu item carries a check mark.
//
// A command from a menu, accelerator or toolbar goes to the active child window first,
// then to the application; a command that nobody registers is disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <QString>

struct DCmd {
    std::function<void()> execute;
    std::function<bool()> enable;  // empty: always enabled
    std::function<bool()> checked; // empty: never checked
    std::function<QString()> text; // empty: the item keeps its text
    bool isEnabled() const { return !enable || enable(); }
    bool isChecked() const { return checked && checked(); }
};

class DCommandTable {
  public:
    void add(int32_t id, std::function<void()> execute, std::function<bool()> enable = {},
             std::function<bool()> checked = {});
    // A live text for the items of a registered id (sample rates, run/stop).
    void setText(int32_t id, std::function<QString()> text);
    const DCmd* find(int32_t id) const;

  private:
    std::map<int32_t, DCmd> m_cmds;
};

// Anything that takes part in command routing.
class ICommandTarget {
  public:
    virtual DCommandTable& commands() = 0;

  protected:
    ~ICommandTarget() = default;
};

// The command of the first target (either may be null) that registers the id.
const DCmd* routeCommand(int32_t id, ICommandTarget* child, ICommandTarget* app);
