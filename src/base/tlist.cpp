/*
 * Counts live TBase objects in one process-wide atomic, keeps TDestructorGuard's nesting depth per
 * thread, and does TList's pointer work on TLink nodes. Single-node insertions end in insertAfter
 * and removals in remove. Both check the node first and, when the check fails, assert and leave
 * the lists as they are. The bulk moves splice whole chains in constant time and empty the source.
 * A null prev marks the first node and a null next the last, and m_first, m_last and m_count
 * change together.
 */
#include "base/tlist.h"

#include <atomic>

namespace {

// Objects are created on the user-interface, MIDI and audio-device threads alike.
std::atomic<int> liveObjects{0};
// The depth is per thread, so a guard alive on one thread leaves the depth seen by another
// unchanged.
thread_local int destructorDepth = 0;

} // namespace

TBase::TBase() noexcept {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}
TBase::TBase(const TBase&) noexcept : IBase() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}
TBase::~TBase() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}
int TBase::liveCount() noexcept {
    return liveObjects.load(std::memory_order_relaxed);
}

TDestructorGuard::TDestructorGuard() noexcept {
    ++destructorDepth;
}
TDestructorGuard::~TDestructorGuard() {
    --destructorDepth;
}
int TDestructorGuard::depth() noexcept {
    return destructorDepth;
}

TList::~TList() {
    removeAll();
}

void TList::insertFirst(TLink* node) {
    insertAfter(nullptr, node);
}

void TList::insertAfter(TLink* after, TLink* node) {
    // A node already in a list would corrupt both lists: report and leave them alone.
    const bool free = node && !node->m_next && !node->m_prev && m_first != node;
    QV_ASSERT_MSG(free, "The node is already in a list.");
    if (!free) return;
    // before is the node that will follow; in an empty list it is null, so the node becomes both
    // first and last.
    TLink* before = after ? after->m_next : m_first;
    node->m_prev = after;
    node->m_next = before;
    if (after)
        after->m_next = node;
    else
        m_first = node;
    if (before)
        before->m_prev = node;
    else
        m_last = node;
    ++m_count;
}

void TList::append(TLink* node) {
    insertAfter(m_last, node);
}

void TList::insertAllFirst(TList& other) {
    if (other.m_count == 0 || &other == this) return;
    // With this = A B and other = X Y, the result is X Y A B.
    other.m_last->m_next = m_first;
    if (m_first)
        m_first->m_prev = other.m_last;
    else
        m_last = other.m_last;
    m_first = other.m_first;
    m_count += other.m_count;
    other.m_first = other.m_last = nullptr;
    other.m_count = 0;
}

void TList::appendAll(TList& other) {
    if (other.m_count == 0 || &other == this) return;
    other.m_first->m_prev = m_last;
    if (m_last)
        m_last->m_next = other.m_first;
    else
        m_first = other.m_first;
    m_last = other.m_last;
    m_count += other.m_count;
    other.m_first = other.m_last = nullptr;
    other.m_count = 0;
}

void TList::remove(TLink* node) {
    if (!node) return;
    // Cheap membership check: an end node must be this list's end.
    const bool member = (node->m_prev || m_first == node) && (node->m_next || m_last == node);
    QV_ASSERT_MSG(member, "The node is not in this list.");
    if (!member) return;
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        m_first = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    else
        m_last = node->m_prev;
    // insertAfter checks for cleared links, so once they are cleared the node can be inserted
    // again.
    node->m_next = node->m_prev = nullptr;
    --m_count;
}

void TList::removeAndNext(TLink*& cursor) {
    TLink* node = cursor;
    if (!node) return;
    cursor = node->m_next;
    remove(node);
}

void TList::removeAndPrev(TLink*& cursor) {
    TLink* node = cursor;
    if (!node) return;
    cursor = node->m_prev;
    remove(node);
}

TLink* TList::removeFirst() {
    TLink* node = m_first;
    // On an empty list node is null, remove() returns at once, and null is returned.
    remove(node);
    return node;
}

TLink* TList::removeLast() {
    TLink* node = m_last;
    remove(node);
    return node;
}

void TList::removeAll() {
    while (m_first)
        removeFirst();
}

void TList::deleteAll() {
    // Each node is unlinked before it is deleted, so the list never points at a destroyed node.
    while (TLink* node = removeFirst())
        delete node;
}

bool TList::contains(const TLink* node) const noexcept {
    for (const TLink* n = m_first; n; n = n->m_next)
        if (n == node) return true;
    return false;
}

void reportInterfaceCheckFailed(int line) {
    reportAssertion("dynamic_cast to the interface", nullptr, "SRC\\BASE\\tools.h", line);
}
