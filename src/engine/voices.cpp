// Voice allocation and release over the instrument's voice ring.
#include "engine/voices.h"

#include "engine/dispatch.h"
#include "mod/instr.h"

namespace {

void unlink(KInstr& in, int32_t u) {
    const int32_t p = in.prevVoice[u];
    const int32_t n = in.nextVoice[u];
    in.nextVoice[p] = n;
    in.prevVoice[n] = p;
}

void linkBefore(KInstr& in, int32_t u, int32_t h) {
    const int32_t p = in.prevVoice[h];
    in.nextVoice[p] = u;
    in.prevVoice[u] = p;
    in.nextVoice[u] = h;
    in.prevVoice[h] = u;
}

// Moves u to just before h (nothing to do when it is h or already there).
void moveBefore(KInstr& in, int32_t u, int32_t h) {
    if (u == h || in.nextVoice[u] == h) return;
    unlink(in, u);
    linkBefore(in, u, h);
}

void moveAfter(KInstr& in, int32_t u, int32_t x) {
    if (u == x || in.prevVoice[u] == x) return;
    unlink(in, u);
    linkBefore(in, u, in.nextVoice[x]);
}

// Ends voice u: note-off calls, back to the free voices, key cleared.
void endVoice(KInstr& in, int32_t u, int32_t key, int32_t velocity) {
    callNoteEntries(in, kDispatchNoteOff, key, velocity, u, in.rank[u]);
    releaseVoice(in, u);
    in.key[u] = kFreeKey;
}

} // namespace

int32_t allocateVoice(KInstr& in, int32_t unisonIndex, int32_t hint) {
    if (in.freeEnd != -1) {
        const int32_t u = in.freeStart;
        if (u == in.freeEnd) in.freeEnd = -1;
        in.freeStart = in.nextVoice[u];
        moveBefore(in, u, hint);
        return u;
    }
    // Steal: walk backwards from the voice before the hint to the oldest playing voice;
    // the highest rank wins, and among equal ranks the older (visited later).
    int32_t chosen = -1;
    for (int32_t v = in.prevVoice[hint];; v = in.prevVoice[v]) {
        if (chosen == -1 || in.rank[v] >= in.rank[chosen]) chosen = v;
        if (v == in.freeStart) break;
    }
    if (unisonIndex >= in.guaranteed() && in.rank[chosen] < unisonIndex) return -1;
    if (chosen == in.freeStart) in.freeStart = in.nextVoice[chosen];
    moveBefore(in, chosen, hint);
    return chosen;
}

void releaseVoice(KInstr& in, int32_t u) {
    if (in.freeEnd == -1) {
        moveBefore(in, u, in.freeStart);
        in.freeStart = u;
    } else {
        moveAfter(in, u, in.freeEnd);
    }
    in.freeEnd = u;
}

void voicesNoteOn(KInstr& in, int32_t key, int32_t velocity) {
    int32_t h = in.freeStart;
    const int32_t unison = in.unison();
    for (int32_t i = 0; i < unison; ++i) {
        const int32_t u = allocateVoice(in, i, h);
        if (u < 0) break;
        in.key[u] = key;
        in.rank[u] = i == 0 ? 0 : unison - i;
        callNoteEntries(in, kDispatchNoteOn, key, velocity, u, in.rank[u]);
        in.heldBySustain[u] = 0;
        in.heldBySostenuto[u] = 0;
        h = u;
    }
}

void voicesNoteOff(KInstr& in, int32_t key, int32_t velocity) {
    const int32_t n = in.voices();
    for (int32_t u = 0; u < n; ++u) {
        if (in.key[u] != key) continue;
        in.heldBySustain[u] = in.sustainDown ? 1 : 0;
        if (in.heldBySustain[u] || in.heldBySostenuto[u]) continue;
        endVoice(in, u, key, velocity);
    }
}

// Lifting a pedal clears its hold on every voice (a voice held by both pedals would
// otherwise stay held for ever); the voices no longer held by the other pedal end.
void setSustain(KInstr& in, bool down) {
    if (down) {
        in.sustainDown = true;
        return;
    }
    in.sustainDown = false;
    const int32_t n = in.voices();
    for (int32_t u = 0; u < n; ++u) {
        if (!in.heldBySustain[u]) continue;
        in.heldBySustain[u] = 0;
        if (!in.heldBySostenuto[u]) endVoice(in, u, in.key[u], 0);
    }
}

void setSostenuto(KInstr& in, bool engaged) {
    const int32_t n = in.voices();
    for (int32_t u = 0; u < n; ++u) {
        if (engaged) {
            if (in.key[u] != kFreeKey) in.heldBySostenuto[u] = 1;
        } else if (in.heldBySostenuto[u]) {
            in.heldBySostenuto[u] = 0;
            if (!in.heldBySustain[u]) endVoice(in, u, in.key[u], 0);
        }
    }
}
