/*
 * Checks which observers a NotificationCenter post reaches, in what order, and what happens when
 * observers are added or removed meanwhile. Each test builds its own center, so no observers carry
 * over from one test to the next. Callbacks record into locals that are read right after Post, so
 * the tests rely on Post having run the callbacks by the time it returns. The last test uses
 * Listener and AddListeners to tie an observer's lifetime to garbage collection.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Ravlet/Ravlet.h"
#include "Tests/Platform/Ravlet/StressSupport.h"

namespace
{
// A managed object that counts the notifications it gets. The count is not set here, and the last
// test relies on it starting at zero.
class Listener : public rt::Object
{
    OLX_CLASS(Listener, rt::Object)
    int32_t heard;
};
OLX_DEFINE_CLASS(Listener, "Tests", "Tests.dll");

// Observers that keep their listener through a handle, as an observer holding a managed object
// must; answers weak handles to the listeners.
__attribute__((noinline)) std::vector<uint32_t> AddListeners(NotificationCenter& center, std::vector<ObserverToken>& tokens,
                                                             int count)
{
    std::vector<uint32_t> weak;
    for (int i = 0; i < count; ++i)
    {
        Listener* l = rt::New<Listener>();
        // A weak handle does not keep its target alive, so it can later tell whether the listener
        // was collected. The strong hold is the rt::Handle inside the callback, which lasts as
        // long as the center keeps that callback.
        weak.push_back(rt::NewHandle(l, rt::kHandleWeak));
        tokens.push_back(center.AddObserver("tick", nullptr, [held = rt::Handle<Listener>(l)](const Notification&) {
            ++held->heard;
        }));
    }
    return weak;
}
} // namespace

TEST(NotificationCenter, ObserversReceiveByNameAndSender)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> calls;
    // Builds a callback that logs "who:name", so one list shows both which observers ran and in
    // what order.
    auto record = [&calls](const char* who) {
        return [&calls, who](const Notification& n) { calls.push_back(std::string(who) + ":" + n.name); };
    };
    center.AddObserver("open", nullptr, record("open-any"));
    center.AddObserver("open", &senderA, record("open-A"));
    // An empty name matches every name, as a null sender matches every sender.
    center.AddObserver("", nullptr, record("all"));
    center.AddObserver("", &senderB, record("all-B"));

    struct Case
    {
        const char* name;
        const void* sender;
        std::vector<std::string> expected;
    };
    // Expected calls follow the order of registration. For "open" from senderB, open-A is passed
    // over for its sender, which leaves open-any, all and all-B. A post with a null sender does
    // not reach all-B, which asked for one particular sender.
    const std::vector<Case> cases = {
        {"open", &senderA, {"open-any:open", "open-A:open", "all:open"}},
        {"open", &senderB, {"open-any:open", "all:open", "all-B:open"}},
        {"close", nullptr, {"all:close"}},
        {"close", &senderB, {"all:close", "all-B:close"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name));
        calls.clear();
        center.Post(c.name, c.sender);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(NotificationCenter, UserInfoArrivesWithTheNotification)
{
    NotificationCenter center;
    UserInfo seen;
    const void* seenObject = nullptr;
    int sender = 0;
    center.AddObserver("url", nullptr, [&](const Notification& n) {
        // Copied out, because the notification is only a reference parameter of the callback.
        seen = n.userInfo;
        seenObject = n.object;
    });
    center.Post("url", &sender, UserInfo{{"url", "game://x?a=1"}, {"sourceApplication", "other"}});
    EXPECT_EQ(seen.at("url"), "game://x?a=1");
    EXPECT_EQ(seen.at("sourceApplication"), "other");
    EXPECT_EQ(seenObject, &sender);
}

TEST(NotificationCenter, RemovalDuringAPostStopsLaterCallsAndAdditionsWaitForTheNextPost)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared ahead of the callbacks that capture them by reference: the first callback is
    // registered before second has its token.
    ObserverToken second = 0, added = 0;
    const ObserverToken first = center.AddObserver("n", nullptr, [&](const Notification&) {
        calls.push_back("first");
        center.RemoveObserver(second);
        // Adds once only. Without the test, the second post would register another observer and
        // the final count would be 2.
        if (added == 0)
            added = center.AddObserver("n", nullptr, [&](const Notification&) { calls.push_back("added"); });
    });
    second = center.AddObserver("n", nullptr, [&](const Notification&) { calls.push_back("second"); });
    ObserverToken self = 0;
    self = center.AddObserver("n", nullptr, [&](const Notification&) {
        calls.push_back("self");
        EXPECT_TRUE(center.RemoveObserver(self)); // removing itself while it runs is safe
    });

    center.Post("n", nullptr);
    // "second" was removed before its turn came, and "added" was registered too late for this
    // post.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
    calls.clear();
    center.Post("n", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    EXPECT_FALSE(center.RemoveObserver(second));
    EXPECT_TRUE(center.RemoveObserver(first));
    // What remains is "added": second and self were removed during the first post, and first just
    // above.
    EXPECT_EQ(center.ObserverCount(), 1u);
}

TEST(NotificationCenter, TokensAreNeverZeroOrReused)
{
    NotificationCenter center;
    const ObserverToken a = center.AddObserver("n", nullptr, [](const Notification&) {});
    EXPECT_NE(a, 0u);
    EXPECT_TRUE(center.RemoveObserver(a));
    const ObserverToken b = center.AddObserver("n", nullptr, [](const Notification&) {});
    EXPECT_NE(a, b);
    EXPECT_FALSE(center.RemoveObserver(a)); // a stale token must not remove the new observer
    EXPECT_EQ(center.ObserverCount(), 1u);
    EXPECT_FALSE(center.RemoveObserver(0));
}

TEST(NotificationCenter, PostsFromSeveralThreadsWhileObserversComeAndGo)
{
    NotificationCenter center;
    std::atomic<int> received{0};
    // Registered before any thread starts, so it is there for every post.
    center.AddObserver("n", nullptr, [&](const Notification&) { received.fetch_add(1); });
    constexpr int kPosters = 3;
    constexpr int kPosts = 300;
    std::atomic<bool> done{false};
    std::thread churn([&] {
        // Runs until all posters are joined, so observers keep changing while posts are under way.
        // Each round removes what it added, which leaves the final count at 1.
        while (!done.load())
        {
            const ObserverToken t = center.AddObserver("n", nullptr, [](const Notification&) {});
            EXPECT_TRUE(center.RemoveObserver(t));
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i)
                center.Post("n", nullptr);
        });
    for (std::thread& t : posters)
        t.join();
    done = true;
    churn.join();
    // 3 posters times 300 posts is 900: the lasting observer misses no post and gets none twice.
    EXPECT_EQ(received.load(), kPosters * kPosts);
    EXPECT_EQ(center.ObserverCount(), 1u);
}

TEST(NotificationCenter, ObserversKeepManagedListenersThroughHandlesUntilRemoved)
{
    NotificationCenter center;
    std::vector<ObserverToken> tokens;
    std::vector<uint32_t> weak;
    {
        StressScope stress(1);
        weak = AddListeners(center, tokens, 20);
        // Overwrites leftover stack words that could still point at the listeners, so that the
        // handles alone keep them alive. AddListeners is noinline to keep its raw pointers in a
        // frame that has ended by now.
        ScrubStack();
        for (int round = 0; round < 2; ++round)
        {
            for (int i = 0; i < 10; ++i)
                rt::New<Listener>(); // each collects first: only the observers hold the listeners
            center.Post("tick", nullptr);
        }
        for (uint32_t h : weak)
        {
            auto* l = static_cast<Listener*>(rt::HandleTarget(h));
            ASSERT_NE(l, nullptr);
            // One count for each of the two rounds.
            EXPECT_EQ(l->heard, 2);
        }
        for (ObserverToken t : tokens)
            EXPECT_TRUE(center.RemoveObserver(t));
    }
    // The loop above put raw Listener pointers back on the stack.
    ScrubStack();
    rt::CollectGarbage();
    // Asks for at least 19 of the 20, which leaves room for one kept alive by a stray pointer.
    EXPECT_GT(CountCollectedAndFree(weak), 18) << "a removed observer lets its listener go";
}
