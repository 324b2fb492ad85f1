/*
 * Tests EList, a doubly linked list whose nodes derive from TLink and carry their own next and
 * previous links, so a node belongs to at most one list at a time. The lists link nodes they do
 * not allocate. The tests end with removeAll, which unlinks stack nodes without deleting them, or
 * with deleteAll for heap nodes. Misuse such as linking a node twice or removing a node from a
 * list it is not in is reported as an assertion in the message box and leaves the lists unchanged.
 * TBase::liveCount and EPtr, which owns an object through one of its interfaces, are checked as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/msgscript.h"
#include "base/tlist.h"

namespace {

// A minimal node: TLink supplies the links, and value identifies the node in the order checks.
struct TNode : TLink {
    explicit TNode(int v) : value(v) {}
    int value;
};

// Walks forward with the list's iterator, so the result is the order seen through the next links.
std::vector<int> values(const EList<TNode>& list) {
    std::vector<int> out;
    for (TNode* n : list)
        out.push_back(n->value);
    return out;
}

// The list walked backwards, to check the previous pointers as well.
std::vector<int> valuesBackwards(const EList<TNode>& list) {
    std::vector<int> out;
    // Inserting each value at the front turns the backward walk into first-to-last order, so the
    // result can be compared directly with values().
    for (TNode* n = list.last(); n; n = EList<TNode>::prev(n))
        out.insert(out.begin(), n->value);
    return out;
}

} // namespace

TEST(TList, InsertAppendRemoveKeepLinksAndCount) {
    TNode a(1), b(2), c(3), d(4);
    EList<TNode> list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.first(), nullptr);
    list.append(&b);
    list.append(&c);
    list.insertFirst(&a);
    // c is the last node at this point, so inserting d after it also makes d the new last node.
    list.insertAfter(&c, &d);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.count(), 4);
    EXPECT_FALSE(a.hasPrev());
    EXPECT_TRUE(b.hasPrev());
    // at() counts from zero, and any index that is negative or not below count() gives nullptr.
    EXPECT_EQ(list.at(2), &c);
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);

    // A removed node has both of its links cleared, which lets it join another list later.
    list.remove(&b);
    EXPECT_EQ(b.next(), nullptr);
    EXPECT_EQ(b.prev(), nullptr);
    EXPECT_EQ(values(list), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{1, 3, 4}));
    list.remove(&d);
    EXPECT_EQ(list.last(), &c);
    list.remove(&a);
    EXPECT_EQ(list.first(), &c);
    EXPECT_FALSE(c.hasPrev());
    EXPECT_EQ(list.count(), 1);
    list.removeAll();
}

TEST(TList, RemovingTheOnlyNodeEmptiesTheList) {
    TNode a(1);
    EList<TNode> list;
    list.append(&a);
    EXPECT_EQ(list.removeFirst(), &a);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.isEmpty());
    // Removing from an empty list returns nullptr instead of reporting misuse.
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    // The node can go into a list again.
    list.insertFirst(&a);
    EXPECT_EQ(list.removeLast(), &a);
    EXPECT_TRUE(list.isEmpty());
}

TEST(TList, MovingAllNodesKeepsOrder) {
    TNode n[6] = {TNode(1), TNode(2), TNode(3), TNode(4), TNode(5), TNode(6)};
    EList<TNode> list, front, back, empty;
    list.append(&n[2]);
    list.append(&n[3]);
    front.append(&n[0]);
    front.append(&n[1]);
    back.append(&n[4]);
    back.append(&n[5]);

    // Both splices move every node of the other list in order and leave that list empty; splicing
    // an empty list changes nothing.
    list.insertAllFirst(front);
    list.appendAll(back);
    list.appendAll(empty);
    list.insertAllFirst(empty);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.count(), 6);
    EXPECT_TRUE(front.isEmpty());
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(front.first(), nullptr);
    EXPECT_EQ(back.last(), nullptr);

    // Into an empty list, both directions.
    empty.appendAll(list);
    EXPECT_EQ(values(empty), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // list is empty here because appendAll moved all of its nodes away, so this splice must set
    // both its first and its last node.
    list.insertAllFirst(empty);
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(empty.count(), 0);
    list.removeAll();
}

TEST(TList, RemovingUnderACursor) {
    TNode n[4] = {TNode(1), TNode(2), TNode(3), TNode(4)};
    EList<TNode> list;
    for (TNode& node : n)
        list.append(&node);

    // Remove the even values while walking forwards.
    EIterator<TNode> it(list);
    // removeAndNext unlinks the current node and moves on to its successor, so next() must not
    // also be called in that branch or a node would be skipped.
    while (it) {
        if (it->value % 2 == 0)
            it.removeAndNext(list);
        else
            it.next();
    }
    EXPECT_EQ(values(list), (std::vector<int>{1, 3}));

    // The list's removeAndPrev takes the cursor by reference and moves it to the removed node's
    // predecessor, or to nullptr when the first node goes; removeAndNext moves it towards the end
    // in the same way.
    TLink* cursor = list.last();
    list.removeAndPrev(cursor);
    EXPECT_EQ(cursor, &n[0]);
    list.removeAndPrev(cursor);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(list.isEmpty());

    list.append(&n[1]);
    cursor = list.first();
    list.removeAndNext(cursor);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(list.isEmpty());
}

TEST(TList, IteratorStepsBothWays) {
    TNode n[3] = {TNode(1), TNode(2), TNode(3)};
    EList<TNode> list;
    for (TNode& node : n)
        list.append(&node);
    // An iterator can start at any node, and stepping back from the first node ends it, so it then
    // converts to false.
    EIterator<TNode> it(list.last());
    EXPECT_EQ((*it).value, 3);
    it.prev();
    EXPECT_EQ(it.get(), &n[1]);
    it.prev();
    it.prev();
    EXPECT_FALSE(it);
    it.prev(); // stepping off an ended cursor stays ended
    EXPECT_FALSE(it);
    list.removeAll();
}

TEST(TList, MisuseIsReportedAndLeavesTheListsAlone) {
    TScriptedMessageBox box;
    TNode a(1), b(2), stray(3);
    EList<TNode> one, two;
    one.append(&a);
    one.append(&b);
    two.append(&a);      // already in a list
    one.insertFirst(&b); // already in this list
    one.remove(&stray);  // in no list
    two.remove(&b);      // in another list
    // Each of the four misuses shows one message and is otherwise ignored, so both lists keep
    // their earlier contents and counts.
    EXPECT_EQ(box.shown().size(), 4u);
    EXPECT_EQ(values(one), (std::vector<int>{1, 2}));
    EXPECT_EQ(valuesBackwards(one), (std::vector<int>{1, 2}));
    EXPECT_EQ(one.count(), 2);
    EXPECT_TRUE(two.isEmpty());
    one.removeAll();
}

TEST(TList, LiveCountAndDeleteAll) {
    const int before = TBase::liveCount();
    {
        EList<TNode> list; // a TBase itself
        for (int i = 0; i < 5; ++i)
            list.append(new TNode(i));
        // The five nodes and the list account for before + 6. deleteAll then deletes the four
        // nodes still linked, leaving only the list and the removed node, which gives before + 2.
        EXPECT_EQ(TBase::liveCount(), before + 6);
        TNode* kept = list.removeFirst();
        list.deleteAll();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(TBase::liveCount(), before + 2);
        TNode copy(*kept); // copies count too, and start outside any list
        EXPECT_EQ(TBase::liveCount(), before + 3);
        EXPECT_EQ(copy.next(), nullptr);
        delete kept;
    }
    // The list, the copy and kept are all gone by now, so the count is back to its starting value.
    EXPECT_EQ(TBase::liveCount(), before);
}

TEST(TList, DestroyedListUnlinksItsNodes) {
    TNode a(1), b(2);
    {
        EList<TNode> list;
        list.append(&a);
        list.append(&b);
    }
    // The list's destructor cleared the links of the nodes still in it, so a and b can outlive it.
    EXPECT_EQ(a.next(), nullptr);
    EXPECT_EQ(b.prev(), nullptr);
    EList<TNode> other;
    other.append(&b); // usable again
    EXPECT_EQ(other.count(), 1);
    other.removeAll();
}

namespace {

// Two unrelated interfaces, of which TSquare implements only IShape, so the EPtr tests can build
// from a TBase* and check whether the object has the requested interface.
class IShape {
  public:
    virtual ~IShape() = default;
    virtual int corners() const = 0;
};

class IColour {
  public:
    virtual ~IColour() = default;
    virtual int rgb() const = 0;
};

class TSquare : public TBase, public IShape {
  public:
    int corners() const override { return 4; }
};

} // namespace

TEST(EPtr, OwnsAnObjectThatHasTheInterface) {
    const int before = TBase::liveCount();
    {
        // Moving leaves the source empty, and the one owned object is destroyed when its last
        // holder leaves the block.
        EPtr<IShape> shape(static_cast<TBase*>(new TSquare));
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->corners(), 4);
        EPtr<IShape> moved(std::move(shape));
        EXPECT_FALSE(shape);
        EXPECT_EQ(moved->corners(), 4);
        EXPECT_EQ(TBase::liveCount(), before + 1);
    }
    EXPECT_EQ(TBase::liveCount(), before);
    EPtr<IShape> none(static_cast<TBase*>(nullptr));
    EXPECT_FALSE(none);
}

TEST(EPtr, FailedInterfaceCheckIsAnAssertion) {
    TScriptedMessageBox box;
    const int before = TBase::liveCount();
    // TSquare lacks IColour, so the interface check fails: the pointer stays empty, the object is
    // deleted instead of leaked, and an assertion is shown.
    EPtr<IColour> colour(static_cast<TBase*>(new TSquare));
    EXPECT_FALSE(colour);
    EXPECT_EQ(TBase::liveCount(), before); // the object is not leaked
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].caption, "Assertion");
    EXPECT_EQ(box.shown()[0].buttons, kMsgOk);
    EXPECT_NE(box.shown()[0].text.find(TStr("in File 'SRC\\BASE\\tools.h' in Line ")), -1)
        << box.shown()[0].text;
}

TEST(TStrLink, ListOfNames) {
    // TStrLink is a list node that carries a text, and deleteAll frees both heap nodes.
    EList<TStrLink> names;
    names.append(new TStrLink("Osc"));
    names.append(new TStrLink("Filter"));
    EXPECT_EQ(names.last()->text, "Filter");
    names.deleteAll();
}
