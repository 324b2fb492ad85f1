// A progress bar on standard error for long command-line runs.
#pragma once

#include <cstdint>

// Redraws "[####    ]  42%" in place when the whole percentage changes and ends the
// line at 100%. Shown only when asked (normally: standard error is a terminal).
class TProgressBar {
  public:
    explicit TProgressBar(bool shown) : m_shown(shown) {}
    // done out of total units; nothing for a total of 0 or less.
    void show(int64_t done, int64_t total);

  private:
    bool m_shown;
    int m_percent = -1;
};

// True when standard error is a terminal, where a progress bar belongs.
bool progressBarWanted();
