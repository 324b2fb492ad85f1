// Ports and wires: connect, disconnect and the bookkeeping on both ends.
#include "mod/ensemble.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"

// --- KInPort ---------------------------------------------------------------------------

KInPort::~KInPort() {
    // Each source drops its feed for this port, so no output keeps pointing at the destroyed
    // input; removeWireAt is not needed because the wire array dies with the port.
    for (int32_t i = 0; i < m_wireCount; ++i)
        m_wires[i].source->removeFeed(this);
    m_wireCount = 0;
}

bool KInPort::isAudio() const {
    return isAudioKind(kind);
}
bool KInPort::isEvent() const {
    return isEventKind(kind);
}
int32_t KInPort::number() const {
    return owner->inIndex(this);
}

int32_t KInPort::findWire(const KOutPort* source) const {
    for (int32_t i = 0; i < m_wireCount; ++i)
        if (m_wires[i].source == source) return i;
    return -1;
}

bool KInPort::mayConnect(const KOutPort& source) const {
    const KSModul* target = owner;
    const KSModul* from = source.owner;
    // A module may not wire to itself, and an audio output may not feed an event input.
    if (from == target || (source.isAudio() && isEvent())) return false;
    // Both ends must be children of one container: the stored wire numbers and the
    // tracing rules mean nothing otherwise.
    if (!target->parent || from->parent != target->parent) return false;
    if (findWire(&source) >= 0) return false;
    // An audio input or an out terminal holds one wire, and connect removes any existing one
    // first, so the input's own limit only applies when the new wire adds to the others; the
    // source's feed limit always applies.
    const bool replaces = (isAudio() || target->isOutTerminal()) && m_wireCount > 0;
    if (source.m_feedCount >= kMaxWires || (!replaces && m_wireCount >= kMaxWires))
        raiseError(msgTooManyWires);
    return true;
}

bool KInPort::connect(KOutPort& source) {
    if (!mayConnect(source)) return false;
    KSModul* target = owner;
    KSModul* from = source.owner;
    // One bracket covers both the removal of replaced wires and the new wire.
    KChangeBracket change(target->ensemble);
    while ((isAudio() || target->isOutTerminal()) && m_wireCount > 0)
        removeWireAt(m_wireCount - 1);
    // The full-source case was already refused by mayConnect, so the result of addFeed is not
    // checked here.
    source.addFeed(this);
    KWire& w = m_wires[m_wireCount++];
    w.view = nullptr;
    w.source = &source;
    // The stored child and port numbers go stale when children or ports move; renumberWires
    // refreshes them from the live pointers.
    w.sourceChild = from->parent->childIndex(from);
    w.sourcePort = source.number();
    return true;
}

void KInPort::disconnect(KOutPort& source) {
    const int32_t i = findWire(&source);
    if (i < 0) return;
    KChangeBracket change(owner->ensemble);
    removeWireAt(i);
}

void KInPort::disconnectAll() {
    if (m_wireCount == 0) return;
    KChangeBracket change(owner->ensemble);
    while (m_wireCount > 0)
        removeWireAt(m_wireCount - 1);
}

// Keeps the wires in order and packed: with wires a, b, c, removing index 0 leaves b, c, and the
// freed last slot is cleared.
void KInPort::removeWireAt(int32_t i) {
    m_wires[i].source->removeFeed(this);
    for (int32_t j = i + 1; j < m_wireCount; ++j)
        m_wires[j - 1] = m_wires[j];
    m_wires[--m_wireCount] = KWire{};
}

// Takes the stored numbers as given and skips mayConnect's rules; the only check is that neither
// end is full.
bool KInPort::addLoadedWire(KOutPort& source, int32_t sourceChild, int32_t sourcePort) {
    if (m_wireCount >= kMaxWires || source.m_feedCount >= kMaxWires) return false;
    source.addFeed(this);
    m_wires[m_wireCount++] = KWire{nullptr, &source, sourceChild, sourcePort};
    return true;
}

void KInPort::renumberWires() {
    for (int32_t i = 0; i < m_wireCount; ++i) {
        KWire& w = m_wires[i];
        KSModul* from = w.source->owner;
        // A source without a parent is recorded as child -1.
        w.sourceChild = from->parent ? from->parent->childIndex(from) : -1;
        w.sourcePort = w.source->number();
    }
}

// --- KOutPort --------------------------------------------------------------------------

KOutPort::~KOutPort() {
    dropAllFeeds();
}

bool KOutPort::isAudio() const {
    return isAudioKind(kind);
}
bool KOutPort::isPoly() const {
    return isPolyKind(kind);
}
int32_t KOutPort::number() const {
    return owner->outIndex(this);
}

void KOutPort::disconnectAll() {
    if (m_feedCount == 0) return;
    KChangeBracket change(owner->ensemble);
    dropAllFeeds();
}

void KOutPort::dropAllFeeds() {
    // Both ends always agree; should they not, the feed is dropped all the same so
    // that the loop ends and no wire is left pointing here.
    while (m_feedCount > 0) {
        // removeWireAt calls removeFeed on this port, which lowers m_feedCount, so each pass
        // shrinks the count.
        KInPort* target = m_feeds[m_feedCount - 1].target;
        const int32_t i = target->findWire(this);
        if (i >= 0)
            target->removeWireAt(i); // also drops the feed entry
        else
            m_feeds[--m_feedCount] = KFeed{};
    }
}

bool KOutPort::addFeed(KInPort* target) {
    if (m_feedCount >= kMaxWires) return false;
    m_feeds[m_feedCount++] = KFeed{nullptr, target};
    return true;
}

// Only the first matching entry goes; if no entry matches, nothing changes.
void KOutPort::removeFeed(KInPort* target) {
    for (int32_t i = 0; i < m_feedCount; ++i) {
        if (m_feeds[i].target != target) continue;
        for (int32_t j = i + 1; j < m_feedCount; ++j)
            m_feeds[j - 1] = m_feeds[j];
        m_feeds[--m_feedCount] = KFeed{};
        return;
    }
}
