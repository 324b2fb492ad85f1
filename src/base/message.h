// User messages, raised errors, message boxes and assertion reports.
//
// Every user-visible message is one global TParamStr built at start-up with its
// text and reused: the code that reports fills in $1..$3 and then raises or shows
// it. Raising records a copy of the message as the current error of the calling
// thread and throws TError, which carries no data; a handler shows currentError().
// Message boxes go through an IMessageBox that the user interface installs; until
// then (and in tests and headless tools) messages are printed to stderr and the
// answer is 0.
#pragma once

#include <exception>

#include "base/tstr.h"

// A message text with the placeholders $1, $2, $3 and their three parameters.
class TParamStr {
  public:
    explicit TParamStr(const char* text = "") : m_text(text) {}

    const TStr& text() const noexcept { return m_text; }
    void setText(const TStr& text) { m_text = text; }
    // Parameter n (1..3); "" for any other n.
    const TStr& param(int n) const noexcept;
    // Sets parameter n (1..3; any other n is ignored). Returns *this for chaining.
    TParamStr& setParam(int n, const TStr& value);
    TParamStr& setParam(int n, const char* value) { return setParam(n, TStr(value)); }
    // As a real formatted with "%.7G" (so whole numbers show without decimals).
    TParamStr& setParam(int n, double value);
    // Clears the three parameters.
    void clearParams();

    // The text with every $1, then every $2, then every $3 replaced, one occurrence
    // at a time from the left (a parameter holding a later placeholder is expanded
    // too; one holding its own placeholder is inserted once, never recursively).
    TStr expand() const;

  private:
    TStr m_text;
    TStr m_params[3];
};

// Global messages of the foundation.
extern TParamStr msgDefaultCaption; // "Quarvel Demo"
extern TParamStr msgRange;          // "The value of '$1' must be between $2 and $3."
extern TParamStr msgEmpty;          // ""

// The exception every raised error travels as. The message is in currentError().
class TError : public std::exception {
  public:
    const char* what() const noexcept override {
        return "Quarvel error (see the current error message)";
    }
};

// Records msg as the current error (unless an error is already travelling on this
// thread, or a destructor guard is active) and throws TError.
[[noreturn]] void raiseError(const TParamStr& msg);
// Throws TError again with the current error left as it is.
[[noreturn]] void raiseAgain();
// The current error of the calling thread (empty text before the first raise).
const TParamStr& currentError() noexcept;
// Sets the current error without raising (used when an error is reported later).
void setCurrentError(const TParamStr& msg);

// Button sets and answers of message boxes.
enum TMsgButtons : int { kMsgOk = 0, kMsgOkCancel = 1, kMsgYesNo = 2, kMsgYesNoCancel = 3 };
enum TMsgAnswer : int { kAnswerOk = 0, kAnswerCancel = 1, kAnswerYes = 2, kAnswerNo = 3 };

// Shows one task-modal message box with the exclamation icon and returns the
// user's answer (a TMsgAnswer; a box closed without a button answers 0).
class IMessageBox {
  public:
    virtual ~IMessageBox() = default;
    // text and caption are already expanded; buttons is a TMsgButtons value.
    virtual int show(const TStr& text, const TStr& caption, int buttons) = 0;
};

// Installs the message box used from now on; null restores the stderr default.
// Returns the previous one (null for the default). The caller keeps ownership.
IMessageBox* setMessageBox(IMessageBox* box) noexcept;

// Expands msg and caption (default msgDefaultCaption), shows them with the button
// set and returns the answer. Answers the button set does not offer count as 0.
//
// No box stands while the calling thread holds the engine lock (the audio thread
// would wait as long as it stays open): a message with button set 0 raised under the
// lock is expanded at once, kept, and shown by showPendingMessages() when the thread
// releases its outermost engine lock; it answers 0 at once. Other button sets need
// their answer now and are shown as they come; nothing asks under the lock.
int showMessage(const TParamStr& msg, int buttons = kMsgOk, const TParamStr* caption = nullptr);
// Shows, in the order they were raised, the messages the calling thread kept while
// it held the engine lock. Does nothing while it still holds it or has none kept;
// then it neither allocates nor locks (the audio thread calls it after every block).
void showPendingMessages();
// Shows the current error with button set 0.
void showCurrentError(const TParamStr* caption = nullptr);

// Assertion report: a message box captioned "Assertion" naming the failed
// expression (may be null), the optional explanation, the file and the line.
void reportAssertion(const char* expression, const char* message, const char* file, int line);
// The text of that report.
TStr assertionText(const char* expression, const char* message, const char* file, int line);

// Checks an internal invariant in every build; a failure is reported, not fatal.
#define QV_ASSERT(expr) ((expr) ? (void)0 : reportAssertion(#expr, nullptr, __FILE__, __LINE__))
#define QV_ASSERT_MSG(expr, msg)                                                                   \
    ((expr) ? (void)0 : reportAssertion(#expr, (msg), __FILE__, __LINE__))
