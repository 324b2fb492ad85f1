// The one place where an error raised by an edit meets the event loop.
//
// Every entry point through which the toolkit calls the program's own code (pointer,
// key and paint events of view windows, menu and toolbar commands, timers, idle
// actions, and the application's event dispatch as the last net) runs that code
// through runGuarded(). A raised TError has already left every change bracket when it
// arrives here (the brackets end while the error travels), so the document is as the
// edit left it before it raised, and its message is shown with button set 0. Nothing
// raised ever reaches Qt's event loop, which cannot carry an exception.
//
// Thread: user-interface thread only.
#pragma once

#include <functional>

#include <QApplication>

// Runs `work`; an error it raises is shown as the current error message, any other
// exception as a message naming it. False when something was caught.
bool runGuarded(const std::function<void()>& work);

// The program's QApplication: every event it dispatches goes through the guard.
class DGuardedApplication : public QApplication {
  public:
    DGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
