// Command tables and their routing.
#include "sky/commands.h"

void DCommandTable::add(int32_t id, std::function<void()> execute, std::function<bool()> enable,
                        std::function<bool()> checked) {
    // Registering an id again replaces its whole entry, including any text set before.
    m_cmds[id] = DCmd{std::move(execute), std::move(enable), std::move(checked)};
}

void DCommandTable::setText(int32_t id, std::function<QString()> text) {
    const auto it = m_cmds.find(id);
    // An id that is not yet registered is ignored, so add() must come first.
    if (it != m_cmds.end()) it->second.text = std::move(text);
}

const DCmd* DCommandTable::find(int32_t id) const {
    const auto it = m_cmds.find(id);
    // The pointer refers into the map and stays valid as long as the table lives; add() for the
    // same id changes what it points to.
    return it == m_cmds.end() ? nullptr : &it->second;
}

const DCmd* routeCommand(int32_t id, ICommandTarget* child, ICommandTarget* app) {
    if (child)
        if (const DCmd* cmd = child->commands().find(id)) return cmd;
    return app ? app->commands().find(id) : nullptr;
}
