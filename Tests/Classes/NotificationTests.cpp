// Received notifications as the scripts read them: payload to record, property-list values to
// managed objects, and the NotificationServices / RemoteNotification calls over the stored list.

#include "Classes/Notifications/NotificationServices.h"
#include "Classes/Notifications/RemoteNotifications.h"
#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Exception.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using OlvexEngine::iOS::NotificationServices;
using OlvexEngine::iOS::RemoteNotification;
using sys::Collections::ArrayList;
using sys::Collections::Hashtable;
using P = PlistValue;

P Str(const char* text) { return P::MakeString(text); }

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterNotificationInternalCalls();
        ResetNotificationState();
    }
    void TearDown() override { ResetNotificationState(); }
};

// The message of the managed exception the body raises, or "" when it raises none.
template <class Body>
std::string RaisedMessage(Body body)
{
    try
    {
        body();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        return rt::StringToUtf8(thrown.get()->get_Message().get());
    }
    return "";
}

rt::Object* Lookup(Hashtable* table, const char* key) { return table->get_Item(rt::NewStringUtf8(key)).get(); }
} // namespace

TEST_F(NotificationTest, PayloadFillsTheRecordFromApsAndKeepsTheRestAsUserInfo)
{
    struct Case
    {
        const char* name;
        P aps;
        const char* body;
        bool hasAction;
    };
    const Case cases[] = {
        {"plain alert", P::MakeDictionary({{Str("alert"), Str("hello")}}), "hello", true},
        {"show-view false",
         P::MakeDictionary({{Str("alert"), P::MakeDictionary({{Str("body"), Str("b")}, {Str("show-view"), P::MakeBool(false)}})}}),
         "b", false},
        {"alert without show-view", P::MakeDictionary({{Str("alert"), P::MakeDictionary({{Str("body"), Str("c")}})}}), "c", true},
        {"no alert", P::MakeDictionary({{Str("badge"), P::MakeInteger(3, "i")}}), "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RemoteNotificationData data = RemoteNotificationFromPayload(P::MakeDictionary({{Str("aps"), c.aps}}));
        EXPECT_EQ(data.alertBody, c.body);
        EXPECT_EQ(data.hasAction, c.hasAction);
        EXPECT_FALSE(data.userInfo.has_value()); // only "aps"
    }
    const RemoteNotificationData full = RemoteNotificationFromPayload(P::MakeDictionary({
        {Str("aps"), P::MakeDictionary({{Str("badge"), P::MakeInteger(7, "q")}, {Str("sound"), Str("ding")}})},
        {Str("room"), Str("12")},
    }));
    EXPECT_EQ(full.badgeNumber, 7);
    EXPECT_EQ(full.soundName, "ding");
    ASSERT_TRUE(full.userInfo.has_value());
    EXPECT_EQ(*full.userInfo, P::MakeDictionary({{Str("room"), Str("12")}}));
}

TEST_F(NotificationTest, ValuesBecomeManagedObjectsAndUnsupportedNumbersAreLeftOut)
{
    const P userInfo = P::MakeDictionary({
        {Str("date"), P::MakeDate(0.0)},
        {Str("later"), P::MakeDate(1.0)},
        {Str("short"), P::MakeInteger(5, "s")},
        {Str("long code"), P::MakeInteger(5, "qq")},
        {Str("flag"), P::MakeBool(true)},
        {Str("int"), P::MakeInteger(-4, "i")},
        {Str("long"), P::MakeInteger(1LL << 40, "q")},
        {Str("float"), P::MakeReal(1.5, "f")},
        {Str("double"), P::MakeReal(2.25, "d")},
        {Str("bytes"), P::MakeData(std::string("\x01\xff", 2))},
        {Str("list"), P::MakeArray({Str("a"), P::MakeInteger(1, "s"), P::MakeArray({})})},
        {Str("nested"), P::MakeDictionary({{Str("k"), Str("v")}})},
    });
    Hashtable* table = ConvertNSDictionaryToHashtable(userInfo);
    EXPECT_EQ(table->get_Count(), 10); // the 16-bit number and the two-letter code are left out
    EXPECT_EQ(Lookup(table, "short"), nullptr);
    EXPECT_EQ(Lookup(table, "long code"), nullptr);

    EXPECT_EQ(rt::Unbox<sys::DateTime>(Lookup(table, "date")).get_Ticks(), 631139040000000000LL);
    EXPECT_EQ(rt::Unbox<sys::DateTime>(Lookup(table, "later")).get_Ticks(), 631139040000000000LL + 10000000);
    EXPECT_TRUE(rt::Unbox<bool>(Lookup(table, "flag")));
    EXPECT_EQ(rt::Unbox<int32_t>(Lookup(table, "int")), -4);
    EXPECT_EQ(rt::Unbox<int64_t>(Lookup(table, "long")), 1LL << 40);
    EXPECT_EQ(rt::Unbox<float>(Lookup(table, "float")), 1.5f);
    EXPECT_EQ(rt::Unbox<double>(Lookup(table, "double")), 2.25);

    auto* bytes = static_cast<ArrayList*>(Lookup(table, "bytes"));
    ASSERT_EQ(bytes->get_Count(), 2);
    EXPECT_EQ(rt::Unbox<uint8_t>(bytes->get_Item(1).get()), 0xff);
    auto* list = static_cast<ArrayList*>(Lookup(table, "list"));
    ASSERT_EQ(list->get_Count(), 2); // the 16-bit element is skipped
    EXPECT_EQ(DescribeManaged(list->get_Item(0).get()), "\"a\"");
    EXPECT_EQ(DescribeManaged(Lookup(static_cast<Hashtable*>(Lookup(table, "nested")), "k")), "\"v\"");
}

TEST_F(NotificationTest, ScriptsReadIndependentCopiesOfTheStoredNotifications)
{
    AppShellLaunchRemoteNotification(P::MakeDictionary({{Str("aps"), P::MakeDictionary({{Str("alert"), Str("x")}})}}));
    AppShellLaunchRemoteNotification(P::MakeDictionary({{Str("aps"), P::MakeDictionary()}, {Str("id"), Str("42")}}));
    ASSERT_EQ(NotificationServices::get_remoteNotificationCount(), 2);

    // Only "aps": an empty table.
    rt::Ref<RemoteNotification> first = NotificationServices::GetRemoteNotification(0);
    EXPECT_EQ(static_cast<Hashtable*>(first->get_userInfo().get())->get_Count(), 0);

    rt::Ref<RemoteNotification> a = NotificationServices::GetRemoteNotification(1);
    rt::Ref<RemoteNotification> b = NotificationServices::GetRemoteNotification(1);
    EXPECT_NE(a->m_Ptr, b->m_Ptr);
    a->Destroy();
    EXPECT_EQ(a->m_Ptr, nullptr);
    a->Destroy(); // a second release does nothing
    EXPECT_EQ(static_cast<Hashtable*>(a->get_userInfo().get())->get_Count(), 0); // destroyed: empty
    EXPECT_EQ(DescribeManaged(Lookup(static_cast<Hashtable*>(b->get_userInfo().get()), "id")), "\"42\"");
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 2);
    b->Destroy();
    first->Destroy();

    for (int32_t index : {-1, 2})
        EXPECT_EQ(RaisedMessage([&] { NotificationServices::GetRemoteNotification(index); }), "Index out of bounds.")
            << index;

    // All at once: one copy each, in order, kept when the engine's list is cleared.
    rt::Ref<rt::Array<rt::Ref<RemoteNotification>>> all = NotificationServices::get_remoteNotifications();
    ASSERT_EQ(all->Length(), 2);
    EXPECT_EQ(static_cast<Hashtable*>((*all)[0]->get_userInfo().get())->get_Count(), 0);

    NotificationServices::ClearRemoteNotifications();
    NotificationServices::ClearRemoteNotifications(); // an empty list stays empty
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 0);
    EXPECT_EQ(DescribeManaged(Lookup(static_cast<Hashtable*>((*all)[1]->get_userInfo().get()), "id")), "\"42\"");
    EXPECT_EQ(NotificationServices::get_remoteNotifications()->Length(), 0) << "none received: an empty array";
    for (const rt::Ref<RemoteNotification>& n : *all)
        n->Destroy();
}

TEST_F(NotificationTest, NonStringKeysAndUnknownKindsRaiseWhenTheScriptAsks)
{
    // Stored without complaint; the script asking for the user info gets the exception.
    AppShellLaunchRemoteNotification(P::MakeDictionary({{P::MakeInteger(1, "i"), Str("v")}}));
    rt::Ref<RemoteNotification> notification = NotificationServices::GetRemoteNotification(0);
    EXPECT_EQ(RaisedMessage([&] { notification->get_userInfo(); }), "Invalid key/value type.");
    notification->Destroy();

    EXPECT_EQ(RaisedMessage([] { ConvertNSDictionaryToHashtable(P::MakeDictionary({{Str("ok"), P::MakeDictionary({{P::MakeBool(true), Str("x")}})}})); }),
              "Invalid key/value type.");
}

TEST_F(NotificationTest, DeviceTokenAndRegistrationErrorAreStoredCopies)
{
    EXPECT_EQ(NotificationServices::get_deviceToken().get(), nullptr);
    AppShellSetDeviceToken(std::string("\x00\x10\xff", 3));
    AppShellSetDeviceToken(std::string("\x0a\xfe", 2)); // replaces the first
    rt::Ref<rt::Array<uint8_t>> token = NotificationServices::get_deviceToken();
    ASSERT_NE(token.get(), nullptr);
    ASSERT_EQ(token->Length(), 2);
    EXPECT_EQ((*token)[0], 0x0a);
    EXPECT_EQ((*token)[1], 0xfe);

    AppShellSetRegistrationError(nullptr);
    EXPECT_EQ(RegistrationError(), "unknown error");
    AppShellSetRegistrationError("no network");
    EXPECT_EQ(RegistrationError(), "no network");
    AppShellLaunchLocalNotification(P::MakeDictionary({{Str("alertBody"), Str("tea")}}));
    EXPECT_EQ(LocalNotificationCount(), 1u);
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 0); // never offered as remote
}
