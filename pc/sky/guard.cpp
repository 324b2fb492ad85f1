// The guard at the event entry points.
#include "sky/guard.h"

#include <new>

#include "base/message.h"

namespace {
TParamStr msgOutOfMemory("Not enough memory to complete the operation.");
TParamStr msgUnexpected("The operation stopped unexpectedly:\n$1");
} // namespace

// True only when work ran to its end; each catch shows one message and falls through to the false
// return.
bool runGuarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const TError&) {
        showCurrentError();
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, so running out of memory gets its own
        // message.
        showMessage(msgOutOfMemory);
    } catch (const std::exception& e) {
        TParamStr msg(msgUnexpected);
        msg.setParam(1, e.what());
        showMessage(msg);
    }
    return false;
}

bool DGuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // A caught error leaves handled false, so the event counts as unhandled.
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
