// A message box that answers from a script, for tests and headless tools.
//
// While alive it is the installed message box; it records every message shown and
// answers with the queued answers in order (0 once the queue is empty).
#pragma once

#include <deque>
#include <vector>

#include "base/message.h"

class TScriptedMessageBox : public IMessageBox {
  public:
    struct TShown {
        TStr text;
        TStr caption;
        int buttons;
    };

    TScriptedMessageBox();
    ~TScriptedMessageBox() override;
    TScriptedMessageBox(const TScriptedMessageBox&) = delete;
    TScriptedMessageBox& operator=(const TScriptedMessageBox&) = delete;

    // Queues the answer for the next message shown.
    void answer(int reply) { m_answers.push_back(reply); }
    const std::vector<TShown>& shown() const noexcept { return m_shown; }

    int show(const TStr& text, const TStr& caption, int buttons) override;

  private:
    IMessageBox* m_previous;
    std::deque<int> m_answers;
    std::vector<TShown> m_shown;
};
