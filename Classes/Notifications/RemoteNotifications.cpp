/*
 * Keeps the notifications the platform reports and serves them to scripts. The application's entry
 * points write into one shared state object, and the natives in the middle of the file read it and
 * hand scripts their own copies. Calls from scripts pass through the wrappers at the end, which go
 * through internal-call slots to those natives, so the natives have to be registered first.
 * Property-list values stay in their native form in the state and are turned into managed objects
 * when a script asks for user info, which is also when a bad key is reported.
 */
#include "Classes/Notifications/RemoteNotifications.h"

#include "Classes/Notifications/NotificationServices.h"
#include "Classes/Notifications/RemoteNotificationsCalls.h"
#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct NotificationState
{
    // Records are held by pointer, so growing the vector moves the pointers and leaves the records
    // where they are. The index a script passes is the position in this vector, in arrival order,
    // and clearing starts again from 0.
    std::vector<std::unique_ptr<RemoteNotificationData>> remote;
    std::vector<PlistValue> local;
    std::optional<std::string> deviceToken;
    std::string registrationError;
};

NotificationState& State()
{
    // Built on the first call, so an entry point may run before anything else here has been set
    // up.
    static NotificationState state;
    return state;
}

[[noreturn]] void RaiseInvalidKeyValue() { RaiseEngineException("Invalid key/value type."); }

// Boxes a number by its one-letter type code: 'c' becomes a bool, not a character, and 'i' is
// narrowed to 32 bits. A longer, empty or unlisted code gives null, which the dictionary and array
// conversions take as "leave this entry out".
rt::Object* ConvertNumber(const PlistValue& number)
{
    const std::string& code = number.TypeCode();
    if (code.size() != 1)
        return nullptr;
    switch (code[0])
    {
    case 'c': return rt::BoxValue<bool>(number.BoolValue());
    case 'd': return rt::BoxValue<double>(number.RealValue());
    case 'f': return rt::BoxValue<float>(static_cast<float>(number.RealValue()));
    case 'i': return rt::BoxValue<int32_t>(static_cast<int32_t>(number.IntegerValue()));
    case 'q': return rt::BoxValue<int64_t>(number.IntegerValue());
    default: return nullptr;
    }
}
} // namespace

// Splits a payload into the fields of "aps" and the rest. A payload of aps {alert {body "Hi"},
// badge 3} and id "7" gives alertBody "Hi", badgeNumber 3 and a userInfo holding only id;
// hasAction stays true because no "show-view" was given. A missing key leaves the struct's default
// in place.
RemoteNotificationData RemoteNotificationFromPayload(const PlistValue& payload)
{
    RemoteNotificationData data;
    for (const PlistValue::Entry& entry : payload.Entries())
    {
        // The kind is tested before the text. A key that is not a string falls through to userInfo
        // and raises only when that dictionary is converted.
        if (entry.first.IsString() && entry.first.Text() == "aps")
        {
            const PlistValue& aps = entry.second;
            if (const PlistValue* alert = aps.Find("alert"))
            {
                // An alert comes in two forms: a dictionary with a body and an optional
                // "show-view", or the bare text.
                if (alert->GetKind() == PlistValue::Kind::Dictionary)
                {
                    if (const PlistValue* body = alert->Find("body"))
                        data.alertBody = body->Text();
                    if (const PlistValue* showView = alert->Find("show-view"))
                        data.hasAction = showView->BoolValue();
                }
                else
                    data.alertBody = alert->Text();
            }
            if (const PlistValue* badge = aps.Find("badge"))
                data.badgeNumber = static_cast<int32_t>(badge->IntegerValue());
            if (const PlistValue* sound = aps.Find("sound"))
                data.soundName = sound->Text();
            // Skips the copy below, so nothing from "aps" reaches userInfo, including the keys
            // that are not read here.
            continue;
        }
        // Made with the first custom key, so a payload holding only "aps" keeps userInfo absent
        // rather than empty.
        if (!data.userInfo)
            data.userInfo = PlistValue::MakeDictionary();
        data.userInfo->Set(entry.first, entry.second);
    }
    return data;
}

// Builds the table recursively with ConvertNSObjectToManaged, so nested dictionaries become nested
// tables. One key that is not a string, at any depth, raises and gives up the whole conversion.
sys::Collections::Hashtable* ConvertNSDictionaryToHashtable(const PlistValue& dictionary)
{
    rt::Ref<sys::Collections::Hashtable> table = rt::New<sys::Collections::Hashtable>();
    for (const PlistValue::Entry& entry : dictionary.Entries())
    {
        if (!entry.first.IsString())
            RaiseInvalidKeyValue();
        rt::Ref<rt::Object> value = ConvertNSObjectToManaged(entry.second);
        if (value)
            table->Add(rt::NewStringUtf8(entry.first.Text()), value);
    }
    return table.get();
}

// Picks the managed form by kind. Arrays and raw data both become an ArrayList, data as one boxed
// byte per element. Null comes back only for a number that ConvertNumber cannot box, so an array
// holding one comes out shorter and the later elements move down.
rt::Object* ConvertNSObjectToManaged(const PlistValue& value)
{
    switch (value.GetKind())
    {
    case PlistValue::Kind::Dictionary: return ConvertNSDictionaryToHashtable(value);
    case PlistValue::Kind::Array:
    {
        rt::Ref<sys::Collections::ArrayList> list = rt::New<sys::Collections::ArrayList>();
        for (const PlistValue& element : value.Elements())
            if (rt::Ref<rt::Object> converted = ConvertNSObjectToManaged(element))
                list->Add(converted);
        return list.get();
    }
    case PlistValue::Kind::String: return rt::NewStringUtf8(value.Text());
    case PlistValue::Kind::Data:
    {
        rt::Ref<sys::Collections::ArrayList> list = rt::New<sys::Collections::ArrayList>();
        for (char byte : value.Text())
            list->Add(rt::BoxValue<uint8_t>(static_cast<uint8_t>(byte)));
        return list.get();
    }
    case PlistValue::Kind::Date:
    {
        // A tick is 100 ns, so a second is 10,000,000 of them. 1.5 seconds after the reference
        // date gives 15,000,000 + 631139040000000000 = 631139040015000000; dates before it have
        // negative seconds and subtract.
        const int64_t ticks = static_cast<int64_t>(value.Seconds() * 10000000.0) + kReferenceDateTicks;
        return rt::BoxValue(sys::DateTime::FromTicks(ticks));
    }
    case PlistValue::Kind::Number: return ConvertNumber(value);
    }
    // Reached by a kind without a case above; each case returns.
    RaiseInvalidKeyValue();
}

void AppShellLaunchLocalNotification(const PlistValue& notification)
{
    State().local.push_back(notification);
}

void AppShellLaunchRemoteNotification(const PlistValue& payload)
{
    State().remote.push_back(std::make_unique<RemoteNotificationData>(RemoteNotificationFromPayload(payload)));
}

void AppShellSetDeviceToken(const std::string& bytes) { State().deviceToken = bytes; }

void AppShellSetRegistrationError(const char* localizedDescription)
{
    // A std::string must not be assigned from a null pointer, so the fallback is chosen before the
    // assignment.
    State().registrationError = localizedDescription != nullptr ? localizedDescription : "unknown error";
}

// Refers to the live state: a later token or a reset shows through a reference kept by the caller.
const std::optional<std::string>& DeviceToken() { return State().deviceToken; }
size_t RemoteNotificationCount() { return State().remote.size(); }
size_t LocalNotificationCount() { return State().local.size(); }
const std::string& RegistrationError() { return State().registrationError; }

void ResetNotificationState()
{
    NotificationState& state = State();
    state.remote.clear();
    state.local.clear();
    state.deviceToken.reset();
    state.registrationError.clear();
}

// --- Internal calls ---------------------------------------------------------------------------------

namespace
{
using OlvexEngine::iOS::RemoteNotification;

int32_t RemoteNotificationCountNative() { return static_cast<int32_t>(State().remote.size()); }

// Gives the script a wrapper around its own copy of the record, so clearing the list or receiving
// more notifications does not touch wrappers already handed out.
RemoteNotification* GetRemoteNotificationNative(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= State().remote.size())
        RaiseEngineException("Index out of bounds.");
    // The record goes into malloc'd memory before the managed object exists, so an allocation
    // failure of either leaves nothing half made.
    auto copy = std::make_unique<RemoteNotificationData>(*State().remote[static_cast<size_t>(index)]);
    auto* wrapper = static_cast<RemoteNotification*>(rt::AllocObject(rt::ClassOf<RemoteNotification>()));
    // Ownership passes from the unique_ptr to the wrapper here; from now on DestroyNative is what
    // frees the record.
    wrapper->m_Ptr = copy.release();
    return wrapper;
}

void ClearRemoteNotificationsNative() { State().remote.clear(); }

rt::Array<uint8_t>* DeviceTokenNative()
{
    const std::optional<std::string>& token = State().deviceToken;
    if (!token)
        return nullptr;
    // An empty token gives an array of length 0, not null, so scripts can tell it from a missing
    // one. The copy is skipped then because element 0 does not exist.
    rt::Array<uint8_t>* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(token->size()));
    if (!token->empty())
        std::memcpy(&(*bytes)[0], token->data(), token->size());
    return bytes;
}

// Converts afresh on each call, so a script that changes the returned table changes neither the
// record nor the next result. Unlike Destroy, a null wrapper raises here.
rt::Object* UserInfoNative(RemoteNotification* self)
{
    if (self == nullptr)
        RaiseNullReferenceForObject(self);
    const auto* record = static_cast<const RemoteNotificationData*>(self->m_Ptr);
    // A destroyed wrapper reads as one without user info.
    if (record == nullptr || !record->userInfo)
        return rt::New<sys::Collections::Hashtable>();
    return ConvertNSDictionaryToHashtable(*record->userInfo);
}

void DestroyNative(RemoteNotification* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    delete static_cast<RemoteNotificationData*>(self->m_Ptr);
    // Clearing the pointer makes a second call do nothing, so a finalizer that runs after an
    // explicit Destroy does not free the record twice.
    self->m_Ptr = nullptr;
}
} // namespace

// Ties each key of the call table to its native; a row added to the table needs its line here.
void RegisterNotificationInternalCalls()
{
    RegisterInternalCall(remote_notifications_calls::Count, &RemoteNotificationCountNative);
    RegisterInternalCall(remote_notifications_calls::Get, &GetRemoteNotificationNative);
    RegisterInternalCall(remote_notifications_calls::Clear, &ClearRemoteNotificationsNative);
    RegisterInternalCall(remote_notifications_calls::Token, &DeviceTokenNative);
    RegisterInternalCall(remote_notifications_calls::UserInfo, &UserInfoNative);
    RegisterInternalCall(remote_notifications_calls::Destroy, &DestroyNative);
}

// --- Managed wrappers -------------------------------------------------------------------------------

namespace OlvexEngine::iOS
{
namespace
{
// Expands the table into one slot per row, named s_ and the key, such as s_Count and s_Get, which
// the wrappers below call.
OLVEX_REMOTE_NOTIFICATIONS_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

rt::Ref<rt::Object> RemoteNotification::get_userInfo()
{
    return s_UserInfo(this);
}

void RemoteNotification::Destroy() { s_Destroy(this); }

// Releases the record of a wrapper the script never destroyed, and passes the base finalizer along
// to run with it.
void RemoteNotification::Finalize()
{
    FinalizeReleasing([this] { Destroy(); }, [this] { rt::Object::Finalize(); });
}

int32_t NotificationServices::get_remoteNotificationCount() { return s_Count(); }

rt::Ref<RemoteNotification> NotificationServices::GetRemoteNotification(int32_t index)
{
    return s_Get(index);
}

// Each read of this property builds a new array with new wrappers, each owning its own record
// copy, so scripts do better to keep the result than to read it in a loop.
rt::Ref<rt::Array<rt::Ref<RemoteNotification>>> NotificationServices::get_remoteNotifications()
{
    const int32_t count = get_remoteNotificationCount();
    rt::Ref<rt::Array<rt::Ref<RemoteNotification>>> notifications(rt::NewArray<rt::Ref<RemoteNotification>>(count));
    for (int32_t i = 0; i < count; ++i)
        notifications->Items()[i] = GetRemoteNotification(i);
    return notifications;
}

void NotificationServices::ClearRemoteNotifications() { s_Clear(); }

rt::Ref<rt::Array<uint8_t>> NotificationServices::get_deviceToken()
{
    return s_Token();
}
} // namespace OlvexEngine::iOS

// The names given here are the ones scripts see. m_Ptr is registered as private although it is
// public in C++, where the natives need it.
OLX_REGISTER_NAMED(OlvexEngine::iOS::RemoteNotification, "RemoteNotification", "OlvexEngine.iOS", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Ptr", &OlvexEngine::iOS::RemoteNotification::m_Ptr, rt::Private);
    c.property("userInfo", &OlvexEngine::iOS::RemoteNotification::get_userInfo);
    c.method("Destroy", &OlvexEngine::iOS::RemoteNotification::Destroy);
}

OLX_REGISTER_NAMED(OlvexEngine::iOS::NotificationServices, "NotificationServices", "OlvexEngine.iOS", rt::kEngineImageName)
{
    c.sealed();
    c.property("remoteNotificationCount", &OlvexEngine::iOS::NotificationServices::get_remoteNotificationCount);
    c.method("GetRemoteNotification", &OlvexEngine::iOS::NotificationServices::GetRemoteNotification);
    c.property("remoteNotifications", &OlvexEngine::iOS::NotificationServices::get_remoteNotifications);
    c.method("ClearRemoteNotifications", &OlvexEngine::iOS::NotificationServices::ClearRemoteNotifications);
    c.property("deviceToken", &OlvexEngine::iOS::NotificationServices::get_deviceToken);
}
