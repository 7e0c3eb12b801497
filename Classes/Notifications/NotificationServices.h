#pragma once
// OlvexEngine.iOS.NotificationServices and RemoteNotification: the scripts' view of the received
// remote notifications. Every member is an extern wrapper of an internal call; a RemoteNotification
// owns a copy of one record (its first field) until Destroy or its finalizer. Main thread.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine::iOS
{
class RemoteNotification : public rt::Object
{
    OLX_CLASS(RemoteNotification, rt::Object)
public:
    void* m_Ptr;
    // A Hashtable; empty when the record has no user info or was destroyed.
    rt::Ref<rt::Object> get_userInfo();
    void Destroy();
    void Finalize() override;
};

class NotificationServices : public rt::Object
{
    OLX_CLASS(NotificationServices, rt::Object)
public:
    static int32_t get_remoteNotificationCount();
    // "Index out of bounds." outside 0 to count - 1.
    static rt::Ref<RemoteNotification> GetRemoteNotification(int32_t index);
    // Copies of every received notification, the count read once (so never out of bounds).
    static rt::Ref<rt::Array<rt::Ref<RemoteNotification>>> get_remoteNotifications();
    static void ClearRemoteNotifications();
    // Null when no token is stored.
    static rt::Ref<rt::Array<uint8_t>> get_deviceToken();
};
} // namespace OlvexEngine::iOS
