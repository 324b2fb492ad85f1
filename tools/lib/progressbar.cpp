/*
 * Redraws the bar with a carriage return only when the whole percentage moves, and tells whether
 * standard error is a terminal.
 */
#include "lib/progressbar.h"

#include <unistd.h>

#include <cstdio>

void TProgressBar::show(int64_t done, int64_t total) {
    if (!m_shown || total <= 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == m_percent) return;
    m_percent = percent;
    constexpr int kWidth = 40;
    // For 21 of 50 done: 42 percent, 16 of the 40 cells filled, then 24 blanks.
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kWidth - filled, "", percent);
    if (percent == 100) std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool progressBarWanted() {
    return isatty(STDERR_FILENO) != 0;
}
