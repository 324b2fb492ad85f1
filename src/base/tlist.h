// Object root and intrusive lists.
//
// TBase is the root of the program's own classes: it counts live objects (a leak
// count for tests and shutdown checks). TList is an intrusive doubly linked list of
// TLink nodes: a node carries its own next/previous pointers, so insertion and
// removal never allocate and may run on any thread that owns the list. A node is in
// at most one list at a time; the list does not own its nodes unless deleteAll() is
// called. EList, EIterator and EPtr give typed access.
#pragma once

#include "base/message.h"

class IBase {
  public:
    virtual ~IBase() = default;
};

class TBase : public IBase {
  public:
    TBase() noexcept;
    TBase(const TBase&) noexcept;
    TBase& operator=(const TBase&) noexcept = default;
    ~TBase() override;

    // Objects of TBase descendants alive in the process right now.
    static int liveCount() noexcept;
};

// Raised around a destructor body that may raise: while any guard is alive on this
// thread, raising does not replace the message of the error already travelling
// (see raiseError). Destructors never let an error escape; they catch it.
class TDestructorGuard {
  public:
    TDestructorGuard() noexcept;
    ~TDestructorGuard();
    TDestructorGuard(const TDestructorGuard&) = delete;
    TDestructorGuard& operator=(const TDestructorGuard&) = delete;
    // Nesting depth on the calling thread.
    static int depth() noexcept;
};

class TList;

class TLink : public TBase {
  public:
    TLink() noexcept = default;
    // A copy is a new node in no list.
    TLink(const TLink& other) noexcept : TBase(other) {}
    TLink& operator=(const TLink&) noexcept { return *this; }

    TLink* next() const noexcept { return m_next; }
    TLink* prev() const noexcept { return m_prev; }
    // True when the node is not the first of its list.
    bool hasPrev() const noexcept { return m_prev != nullptr; }

  private:
    friend class TList;
    TLink* m_next = nullptr;
    TLink* m_prev = nullptr;
};

// The operations are not virtual: typed lists (EList) narrow their results, and a
// list is never specialised by overriding.
class TList : public TBase {
  public:
    TList() noexcept = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    // Unlinks the remaining nodes (they survive) so that none points into a dead list.
    ~TList() override;

    void insertFirst(TLink* node);
    // Moves every node of `other` to the front, keeping their order; other ends empty.
    void insertAllFirst(TList& other);
    void append(TLink* node);
    // Moves every node of `other` to the back, keeping their order; other ends empty.
    void appendAll(TList& other);
    void remove(TLink* node);
    // Removes the node under the cursor; the cursor moves to the next node.
    void removeAndNext(TLink*& cursor);
    // Removes the node under the cursor; the cursor moves to the previous node.
    void removeAndPrev(TLink*& cursor);
    TLink* removeFirst(); // null if empty
    TLink* removeLast();  // null if empty
    // Unlinks every node; the nodes survive.
    void removeAll();
    // Unlinks and destroys every node.
    void deleteAll();
    bool isEmpty() const noexcept { return m_count == 0; }
    int count() const noexcept { return m_count; }
    TLink* first() const noexcept { return m_first; }
    TLink* last() const noexcept { return m_last; }

    // Inserts node right after `after` (at the front when after is null).
    void insertAfter(TLink* after, TLink* node);
    // True when node is linked into this list (walks the list).
    bool contains(const TLink* node) const noexcept;

  private:
    TLink* m_first = nullptr;
    TLink* m_last = nullptr;
    int m_count = 0;
};

// A list of nodes of one class T (which derives from TLink).
template <class T> class EList : public TList {
  public:
    T* first() const noexcept { return static_cast<T*>(TList::first()); }
    T* last() const noexcept { return static_cast<T*>(TList::last()); }
    static T* next(const T* node) noexcept { return static_cast<T*>(node->TLink::next()); }
    static T* prev(const T* node) noexcept { return static_cast<T*>(node->TLink::prev()); }
    T* removeFirst() { return static_cast<T*>(TList::removeFirst()); }
    T* removeLast() { return static_cast<T*>(TList::removeLast()); }
    // Node at position index (0 = first), or null.
    T* at(int index) const noexcept {
        TLink* n = index < 0 ? nullptr : TList::first();
        for (; n && index > 0; --index)
            n = n->next();
        return static_cast<T*>(n);
    }

    // Range-for over the nodes. Do not remove the current node inside such a loop;
    // use EIterator with removeAndNext() for that.
    class Iter {
      public:
        explicit Iter(TLink* n) noexcept : m_node(n) {}
        T* operator*() const noexcept { return static_cast<T*>(m_node); }
        Iter& operator++() noexcept {
            m_node = m_node->next();
            return *this;
        }
        bool operator==(const Iter& o) const noexcept { return m_node == o.m_node; }

      private:
        TLink* m_node;
    };
    Iter begin() const noexcept { return Iter(TList::first()); }
    Iter end() const noexcept { return Iter(nullptr); }
};

// A cursor over a list of T: holds the current node and steps either way.
template <class T> class EIterator {
  public:
    explicit EIterator(const TList& list) noexcept : m_node(list.first()) {}
    explicit EIterator(T* node) noexcept : m_node(node) {}

    T* get() const noexcept { return static_cast<T*>(m_node); }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return m_node != nullptr; }
    void next() noexcept { m_node = m_node ? m_node->next() : nullptr; }
    void prev() noexcept { m_node = m_node ? m_node->prev() : nullptr; }
    // Removes the current node from list and moves on to the next / previous one.
    void removeAndNext(TList& list) { list.removeAndNext(m_node); }
    void removeAndPrev(TList& list) { list.removeAndPrev(m_node); }

  private:
    TLink* m_node;
};

// A text as a list node, for lists of names.
class TStrLink : public TLink {
  public:
    explicit TStrLink(const TStr& text) : text(text) {}
    TStr text;
};

// Reports a failed interface check of an EPtr (an assertion naming the header).
void reportInterfaceCheckFailed(int line);

// Owns one object seen through its interface I. The object comes from a factory;
// the constructor checks with a dynamic cast that it really has I. When the check
// fails an assertion is reported and the object is destroyed, leaving the EPtr
// empty. Ownership moves, it is never shared. I needs a virtual destructor.
template <class I> class EPtr {
  public:
    EPtr() noexcept = default;
    template <class U>
    explicit EPtr(U* object) : m_ptr(object ? dynamic_cast<I*>(object) : nullptr) {
        if (object && !m_ptr) {
            reportInterfaceCheckFailed(__LINE__);
            delete object;
        }
    }
    EPtr(EPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    EPtr& operator=(EPtr&& other) noexcept {
        if (this != &other) {
            delete m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
        }
        return *this;
    }
    EPtr(const EPtr&) = delete;
    EPtr& operator=(const EPtr&) = delete;
    ~EPtr() { delete m_ptr; }

    I* get() const noexcept { return m_ptr; }
    I* operator->() const noexcept { return m_ptr; }
    I& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    // Gives up ownership.
    I* release() noexcept {
        I* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

  private:
    I* m_ptr = nullptr;
};
