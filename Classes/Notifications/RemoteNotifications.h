#pragma once
// What the platform tells the application about notifications, kept for the scripts: received
// remote notifications (in arrival order), received local notifications, the device token and the
// registration error. The application controller calls the four AppShell entry points; scripts
// read the remote ones through OlvexEngine.iOS.NotificationServices and RemoteNotification.
// Local notifications and the registration error are stored, never offered to scripts.
//
// Main thread only (the application delegate and the player loop). A payload key or user-info
// key that is not a string, or a value of a kind scripts cannot hold, raises the engine's managed
// exception "Invalid key/value type." when a script asks for the user info; numbers of a type
// code other than c, d, f, i, q are left out.

#include "Platform/Foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rt
{
class Object;
}
namespace sys::Collections
{
class Hashtable;
}

// One received remote notification.
struct RemoteNotificationData
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badgeNumber = 0;
    std::string soundName;
    std::optional<PlistValue> userInfo; // every top-level key but "aps"; absent when none
};

RemoteNotificationData RemoteNotificationFromPayload(const PlistValue& payload);

// The .NET tick count of the platform's reference date, 2001-01-01 00:00:00.
inline constexpr int64_t kReferenceDateTicks = 631139040000000000;

// Managed conversions (raise "Invalid key/value type." as above).
sys::Collections::Hashtable* ConvertNSDictionaryToHashtable(const PlistValue& dictionary);
rt::Object* ConvertNSObjectToManaged(const PlistValue& value);

void AppShellLaunchLocalNotification(const PlistValue& notification);
void AppShellLaunchRemoteNotification(const PlistValue& payload);
void AppShellSetDeviceToken(const std::string& bytes);
// A null description is stored as "unknown error".
void AppShellSetRegistrationError(const char* localizedDescription);
// The device token kept (none before a registration succeeded).
const std::optional<std::string>& DeviceToken();

size_t RemoteNotificationCount();
size_t LocalNotificationCount();
const std::string& RegistrationError();
// Empties every list and forgets the token and the error (process exit, tests).
void ResetNotificationState();

// The natives of NotificationServices and RemoteNotification, for AddInternalCallRegistration.
void RegisterNotificationInternalCalls();
