// The two event hubs: order, duplicates, removal, exceptions and snapshots, for both.
#include <gtest/gtest.h>

#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetEvents.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"
#include "Tests/Game/Net/NetTestSupport.h"

using namespace net_test;

namespace {

// A listener that records its name into a shared log (a managed string list).
class Listener : public rt::Object
{
    OLX_CLASS(Listener, rt::Object)

public:
    char Name;
    bool Throws;
    bool RemovesItself;
    // Must match the hub the listener is added to. Otherwise the self-removal in Fire goes to the
    // other hub and the registration stays.
    bool UseGameHub;
    // Shared by the listeners of a test and dereferenced without a check in Fire, so it has to be
    // set before the first raise.
    static inline std::string* Log = nullptr;

    // The name is logged before the removal and the throw, so a listener that fails or leaves
    // still shows in the log of that raise.
    void Fire()
    {
        Log->push_back(Name);
        if (RemovesItself)
        {
            if (UseGameHub)
                GameEvents::RemoveTableUi0(rt::Bind(this, &Listener::Fire));
            else
                NetEvents::RemoveRoomNotify(rt::Bind(this, &Listener::Fire));
        }
        if (Throws)
            corlib::ThrowInvalidOperation("listener failed");
    }
};

// Gives both hubs one interface, so each EventHub test body runs unchanged against either. The
// flag picks one slot per hub: TableUi0 on GameEvents, RoomNotify on NetEvents.
struct Hub
{
    const char* name;
    bool game;
    void Add(Listener* l) const
    {
        game ? GameEvents::AddTableUi0(rt::Bind(l, &Listener::Fire)) : NetEvents::AddRoomNotify(rt::Bind(l, &Listener::Fire));
    }
    // Binds a fresh delegate instead of keeping the one from Add, so removal has to match on
    // target object and method, not on delegate identity.
    void Remove(Listener* l) const
    {
        game ? GameEvents::RemoveTableUi0(rt::Bind(l, &Listener::Fire))
             : NetEvents::RemoveRoomNotify(rt::Bind(l, &Listener::Fire));
    }
    void Raise() const { game ? GameEvents::RaiseTableUi0() : NetEvents::RaiseRoomNotify(); }
};

class EventHub : public testing::TestWithParam<Hub>
{
protected:
    std::string log;
    void SetUp() override
    {
        // The log is a member of the fixture while the hubs' slots are static, so both hubs are
        // emptied before and after each test. A listener left behind would fire into the next
        // test's log.
        Listener::Log = &log;
        NetEvents::ClearAll();
        GameEvents::ClearAll();
    }
    void TearDown() override
    {
        NetEvents::ClearAll();
        GameEvents::ClearAll();
        Listener::Log = nullptr;
    }
    // Sets only the name and the hub. Tests rely on Throws and RemovesItself being false in a new
    // object and switch them on themselves.
    rt::Ref<Listener> Make(char name)
    {
        rt::Ref<Listener> l = rt::New<Listener>();
        l->Name = name;
        l->UseGameHub = GetParam().game;
        return l;
    }
    // Returns the names fired by this raise alone, in call order. If a listener throws, the
    // exception passes through and nothing is returned.
    std::string RaiseLog()
    {
        log.clear();
        GetParam().Raise();
        return log;
    }
};

TEST_P(EventHub, DuplicatesRunTwiceAndRemoveTakesOneAtATime)
{
    const Hub& hub = GetParam();
    EXPECT_EQ(RaiseLog(), "");  // an empty slot is not an error
    rt::Ref<Listener> a = Make('a');
    rt::Ref<Listener> b = Make('b');
    hub.Add(a.get());
    hub.Add(b.get());
    hub.Add(a.get());
    EXPECT_EQ(RaiseLog(), "aba");
    // From a, b, a the result must be "ab"; taking the first match instead would leave "ba".
    hub.Remove(a.get());  // the last registration of a goes
    EXPECT_EQ(RaiseLog(), "ab");
    hub.Remove(Make('z').get());  // never added: nothing changes
    EXPECT_EQ(RaiseLog(), "ab");
    hub.Remove(a.get());
    hub.Remove(b.get());
    EXPECT_EQ(RaiseLog(), "");
}

TEST_P(EventHub, AThrowingListenerStopsTheRaiseAndReachesTheRaiser)
{
    const Hub& hub = GetParam();
    rt::Ref<Listener> a = Make('a'), b = Make('b'), c = Make('c');
    hub.Add(a.get());
    hub.Add(b.get());
    hub.Add(c.get());
    b->Throws = true;
    // Cleared by hand because RaiseLog could not return the partial log when the raise throws.
    // That log is "ab": b writes its name before it fails, and c is never reached.
    log.clear();
    EXPECT_EQ(RaisedBy([&] { hub.Raise(); }), "System.InvalidOperationException");
    EXPECT_EQ(log, "ab");
    b->Throws = false;
    EXPECT_EQ(RaiseLog(), "abc");  // the list itself did not change
}

TEST_P(EventHub, AListenerRemovingItselfFinishesThisRaise)
{
    const Hub& hub = GetParam();
    rt::Ref<Listener> a = Make('a'), b = Make('b'), c = Make('c');
    b->RemovesItself = true;
    hub.Add(a.get());
    hub.Add(b.get());
    hub.Add(c.get());
    // The raise walks the list as it stood when it began, so c still runs after b has left. The
    // removal shows only in the second raise.
    EXPECT_EQ(RaiseLog(), "abc");
    EXPECT_EQ(RaiseLog(), "ac");
}

// The generator puts the hub's name into the test name in place of an index. gtest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(BothHubs, EventHub, testing::Values(Hub{"NetEvents", false}, Hub{"GameEvents", true}),
                         [](const testing::TestParamInfo<Hub>& info) { return std::string(info.param.name); });

TEST(EventHubSlots, SetKeepsOnlyTheLastListenerAndArgumentsArriveUnchanged)
{
    NetEvents::ClearAll();
    std::string seen;
    // Static so that the lambdas can reach it without a capture. It points at the local string, so
    // the listeners using it must be gone before the test returns; the final ClearAll sees to
    // that.
    static std::string* out;
    out = &seen;
    NetEvents::SetWebResult(rt::MakeDelegate<void(rt::Ref<rt::String>)>([](rt::Ref<rt::String> t) { *out += "1" + rt::StringToUtf8(t.get()); }));
    // Set replaces what the slot held, where Add would append: one raise gives "2x", not "1x2x".
    NetEvents::SetWebResult(rt::MakeDelegate<void(rt::Ref<rt::String>)>([](rt::Ref<rt::String> t) { *out += "2" + rt::StringToUtf8(t.get()); }));
    NetEvents::RaiseWebResult(S("x"));
    EXPECT_EQ(seen, "2x");

    NetEvents::AddServerNotice(rt::MakeDelegate<void(int32_t, rt::Ref<rt::String>)>(
        [](int32_t code, rt::Ref<rt::String> t) { *out += std::to_string(code) + "[" + rt::StringToUtf8(t.get()) + "]"; }));
    seen.clear();
    NetEvents::RaiseServerNotice(int32_t(110), S(""));
    EXPECT_EQ(seen, "110[]");
    NetEvents::ClearAll();
}

TEST(EventHubSlots, TheGameResultSlotStoresItsTextEvenWithoutListeners)
{
    GameEvents::ClearAll();
    GameGlobals::LastSystemMessage = S("before");
    // No listener is registered after ClearAll, so the changed text can only come from the raise
    // itself.
    GameEvents::RaiseFrame106(ToArray({1, 2, 3}));
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::LastSystemMessage.get()), GameEvents::kGameEndText);

    GameGlobals::LastSystemMessage = S("before");
    EXPECT_FALSE(GameEvents::RaiseFrame(109, ToArray({})));  // accepted, no slot
    // Here true is the answer for a code that is not taken, the reverse of a success flag. Neither
    // call may touch the stored text.
    EXPECT_TRUE(GameEvents::RaiseFrame(99, ToArray({})));
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::LastSystemMessage.get()), "before");
}

}  // namespace

OLX_DEFINE_CLASS(Listener, "", "Assembly - Tests.dll");
