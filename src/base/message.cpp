#include "base/message.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "base/critsec.h"
#include "base/tlist.h"

TParamStr msgDefaultCaption("Quarvel Demo");
TParamStr msgRange("The value of '$1' must be between $2 and $3.");
TParamStr msgEmpty("");

namespace {

const TStr noText;

// Per thread: an error raised on the MIDI or audio-device thread must not tear
// the record the user-interface thread is reading.
thread_local TParamStr currentErrorRecord;

IMessageBox* installedBox = nullptr; // user-interface thread only

struct TPendingMessage {
    TStr text;
    TStr caption;
};
// Per thread, the messages kept while it held the engine lock; null while there are
// none, so that a thread that never keeps one never allocates here.
thread_local std::vector<TPendingMessage>* pendingMessages = nullptr;

// Without a user interface every message goes to stderr and gets the default answer.
int showOnStderr(const TStr& text, const TStr& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return kAnswerOk;
}

bool buttonSetOffers(int buttons, int answer) {
    switch (buttons) {
    case kMsgOkCancel:
        return answer == kAnswerOk || answer == kAnswerCancel;
    case kMsgYesNo:
        return answer == kAnswerYes || answer == kAnswerNo;
    case kMsgYesNoCancel:
        return answer == kAnswerYes || answer == kAnswerNo || answer == kAnswerCancel;
    default:
        return answer == kAnswerOk;
    }
}

} // namespace

const TStr& TParamStr::param(int n) const noexcept {
    return n >= 1 && n <= 3 ? m_params[n - 1] : noText;
}

TParamStr& TParamStr::setParam(int n, const TStr& value) {
    if (n >= 1 && n <= 3) m_params[n - 1] = value;
    return *this;
}

TParamStr& TParamStr::setParam(int n, double value) {
    if (n >= 1 && n <= 3) m_params[n - 1] = TStr::format("%.7G", value);
    return *this;
}

void TParamStr::clearParams() {
    for (TStr& p : m_params)
        p.clear();
}

TStr TParamStr::expand() const {
    TStr text = m_text;
    static const char* const placeholders[3] = {"$1", "$2", "$3"};
    for (int i = 0; i < 3; ++i) {
        const TStr& value = m_params[i];
        // The search goes on after each inserted parameter, so a parameter that
        // holds its own placeholder cannot make this loop forever.
        int from = 0;
        for (;;) {
            const int at = text.substring(from).find(TStr(placeholders[i]));
            if (at < 0) break;
            const int pos = from + at;
            text = text.substring(0, pos) + value + text.substring(pos + 2);
            from = pos + value.length();
        }
    }
    return text;
}

[[noreturn]] void raiseError(const TParamStr& msg) {
    // An error already travelling (stack unwinding, or a destructor body that
    // raises while cleaning up) keeps its own message.
    if (std::uncaught_exceptions() == 0 && TDestructorGuard::depth() == 0) currentErrorRecord = msg;
    throw TError();
}

[[noreturn]] void raiseAgain() {
    throw TError();
}

const TParamStr& currentError() noexcept {
    return currentErrorRecord;
}

void setCurrentError(const TParamStr& msg) {
    currentErrorRecord = msg;
}

IMessageBox* setMessageBox(IMessageBox* box) noexcept {
    IMessageBox* previous = installedBox;
    installedBox = box;
    return previous;
}

int showMessage(const TParamStr& msg, int buttons, const TParamStr* caption) {
    const TStr text = msg.expand();
    const TStr title = (caption ? *caption : msgDefaultCaption).expand();
    if (buttons == kMsgOk && engineLock().isHeldByCurrentThread()) {
        if (!pendingMessages) pendingMessages = new std::vector<TPendingMessage>;
        pendingMessages->push_back({text, title});
        return kAnswerOk;
    }
    const int answer =
        installedBox ? installedBox->show(text, title, buttons) : showOnStderr(text, title);
    return buttonSetOffers(buttons, answer) ? answer : kAnswerOk;
}

void showPendingMessages() {
    if (!pendingMessages || engineLock().isHeldByCurrentThread()) return;
    // Taken first: a box may run code that keeps messages of its own.
    std::unique_ptr<std::vector<TPendingMessage>> pending(pendingMessages);
    pendingMessages = nullptr;
    for (const TPendingMessage& m : *pending) {
        if (installedBox)
            installedBox->show(m.text, m.caption, kMsgOk);
        else
            showOnStderr(m.text, m.caption);
    }
}

void showCurrentError(const TParamStr* caption) {
    // Copied first: showing may run code that raises and replaces the record.
    const TParamStr error = currentErrorRecord;
    showMessage(error, kMsgOk, caption);
}

TStr assertionText(const char* expression, const char* message, const char* file, int line) {
    TStr text;
    if (message && *message) {
        text += message;
        text += '\n';
    }
    if (expression && *expression)
        text += TStr::format("Expression '%s' in File '%s' in Line %d is FALSE!", expression,
                             file ? file : "", line);
    else
        text += TStr::format("in File '%s' in Line %d", file ? file : "", line);
    return text;
}

void reportAssertion(const char* expression, const char* message, const char* file, int line) {
    static const TParamStr caption("Assertion");
    // The report is shown literally: each placeholder expands to itself, so a '$1'
    // inside an expression stays as it is.
    TParamStr report;
    report.setText(assertionText(expression, message, file, line));
    report.setParam(1, "$1").setParam(2, "$2").setParam(3, "$3");
    showMessage(report, kMsgOk, &caption);
}
