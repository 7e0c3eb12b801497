#pragma once
// The internal calls behind RemoteNotifications.cpp: one row each, with the wrapper's signature
// text and the native's type. The wrappers make their slots from the rows and the natives register
// against the keys, so a native of another type than the wrapper calls does not compile.
#include "Classes/Notifications/NotificationServices.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_REMOTE_NOTIFICATIONS_CALLS(X)                                                    \
    X(Count, "OlvexEngine.iOS.NotificationServices::get_remoteNotificationCount()", int32_t()) \
    X(Get, "OlvexEngine.iOS.NotificationServices::GetRemoteNotification(System.Int32)", OlvexEngine::iOS::RemoteNotification*(int32_t)) \
    X(Clear, "OlvexEngine.iOS.NotificationServices::ClearRemoteNotifications()", void())       \
    X(Token, "OlvexEngine.iOS.NotificationServices::get_deviceToken()", rt::Array<uint8_t>*()) \
    X(UserInfo, "OlvexEngine.iOS.RemoteNotification::get_userInfo()", rt::Object*(OlvexEngine::iOS::RemoteNotification*)) \
    X(Destroy, "OlvexEngine.iOS.RemoteNotification::Destroy()", void(OlvexEngine::iOS::RemoteNotification*))
namespace remote_notifications_calls
{
OLVEX_REMOTE_NOTIFICATIONS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
