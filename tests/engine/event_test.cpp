// Connections returned by AddListener: a plain one keeps the listener when dropped, a scoped one
// removes it exactly once, whatever outlives what.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/event.h"

namespace {

struct Counter {
    int calls = 0;
    void Hit() { ++calls; }
};

TEST(Connection, ADetachedConnectionKeepsTheListenerAndDisconnectRemovesOnlyItsOwn) {
    engine::Event<> e;
    Counter a, b;
    e.AddListener(&a, &Counter::Hit).Detach();
    engine::Connection cb = e.AddListener(&b, &Counter::Hit);
    e.Invoke();
    cb.Disconnect();
    cb.Disconnect();  // second time: nothing
    e.Invoke();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_FALSE(cb);
}

TEST(Connection, ScopedConnectionRemovesItsListenerOnceWhenItEnds) {
    engine::Event<> e;
    Counter a, other;
    e.AddListener(&other, &Counter::Hit).Detach();
    {
        engine::ScopedConnection s = e.AddListener(&a, &Counter::Hit);
        engine::ScopedConnection moved = std::move(s);  // s ends empty: removes nothing
        EXPECT_FALSE(s);
        EXPECT_TRUE(moved);
        e.Invoke();
        engine::ScopedConnection target = e.AddListener([&] { ++other.calls; });
        target = std::move(moved);  // reassigning ends the lambda's listener
        e.Invoke();
        EXPECT_EQ(e.ListenerCount(), 2u);
    }
    e.Invoke();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(other.calls, 3);  // kept throughout; the replaced lambda never ran
    EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST(Connection, SameOwnerAndMemberTwiceIsRemovedOneAtATime) {
    engine::Event<> e;
    Counter a;
    std::vector<engine::ScopedConnection> set;
    set.emplace_back(e.AddListener(&a, &Counter::Hit));
    set.emplace_back(e.AddListener(&a, &Counter::Hit));
    set.pop_back();
    e.Invoke();
    EXPECT_EQ(a.calls, 1);
    set.clear();
    e.Invoke();
    EXPECT_EQ(a.calls, 1);
}

TEST(Connection, ScopedConnectionEndingInsideInvokeStopsItsLaterListener) {
    engine::Event<> e;
    Counter late;
    engine::ScopedConnection s;
    e.AddListener([&] { s.Reset(); }).Detach();
    s = e.AddListener(&late, &Counter::Hit);
    e.Invoke();
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(e.ListenerCount(), 1u);
}

// Removed entries are erased in batches; what a removed listener captured still goes at once, or
// at the end of the Invoke it was removed in, and the listeners left keep their order.
TEST(Connection, ARemovedListenerReleasesWhatItCapturedAtOnceOrAtTheEndOfTheInvoke) {
    engine::Event<> event;
    std::vector<int> heard;
    auto held = std::make_shared<int>(0);
    std::vector<engine::Connection> connections;
    for (int i = 0; i < 6; ++i)
        connections.push_back(event.AddListener([&heard, i, held] { heard.push_back(i); }));
    EXPECT_EQ(held.use_count(), 7);
    connections[1].Disconnect();
    connections[4].Disconnect();
    EXPECT_EQ(held.use_count(), 5) << "released outside an Invoke at once";
    engine::Connection self;
    self = event.AddListener([&] {
        self.Disconnect();
        connections[5].Disconnect();
        EXPECT_EQ(held.use_count(), 5) << "kept while the Invoke runs";
    });
    event.Invoke();
    EXPECT_EQ(held.use_count(), 4);
    EXPECT_EQ(heard, (std::vector<int>{0, 2, 3, 5}));
    heard.clear();
    event.Invoke();
    EXPECT_EQ(heard, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(event.ListenerCount(), 3u);
}

TEST(Connection, OutlivingTheEventIsHarmless) {
    Counter a;
    engine::ScopedConnection s;
    engine::Connection plain;
    {
        auto e = std::make_unique<engine::Event<>>();
        s = e->AddListener(&a, &Counter::Hit);
        plain = e->AddListener(&a, &Counter::Hit);
    }
    plain.Disconnect();
    s.Reset();
    SUCCEED();
}

TEST(Connection, ACopiedEventKeepsItsListenersButNotTheOriginalsConnections) {
    engine::Event<> e;
    Counter a;
    engine::ScopedConnection s = e.AddListener(&a, &Counter::Hit);
    engine::Event<> copy = e;
    s.Reset();
    copy.Invoke();
    e.Invoke();
    EXPECT_EQ(a.calls, 1);
}

}  // namespace
