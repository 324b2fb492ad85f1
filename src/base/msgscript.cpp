/*
 * Installs itself as the message box when constructed and restores the previous box when
 * destroyed. In between, show records each call and pops queued answers.
 */
#include "base/msgscript.h"

TScriptedMessageBox::TScriptedMessageBox() : m_previous(setMessageBox(this)) {}

TScriptedMessageBox::~TScriptedMessageBox() {
    setMessageBox(m_previous);
}

int TScriptedMessageBox::show(const TStr& text, const TStr& caption, int buttons) {
    m_shown.push_back({text, caption, buttons});
    if (m_answers.empty()) return kAnswerOk;
    const int reply = m_answers.front();
    m_answers.pop_front();
    return reply;
}
