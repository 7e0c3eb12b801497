#pragma once
// What game code keeps or reads outside the plain preferences: OlvexEngine.PasswordStore, the saved
// passwords in the platform's protected credential store, and OlvexEngine.ClientSettings, the
// run's settings (environment over the settings file; see Platform/Foundation/Settings.h).
//
// PasswordStore: a password saved under a key is written at once to the credential store, never
// to the preferences; GetPassword also finds a password an earlier version kept in the clear under
// the same preference key (and moves it into the store, deleting the clear copy). A missing
// password reads as the empty text. Nothing here logs a password.
// Threads: main thread. Failures: SetPassword raises PlayerPrefsException when the store refuses
// (the earlier password, if any, stays); the natives' exceptions pass through unchanged.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine
{
class PasswordStore : public rt::Object
{
    OLX_CLASS(PasswordStore, rt::Object)
public:
    static bool TrySetPassword(rt::Ref<rt::String> key, rt::Ref<rt::String> password);
    // A null or empty password deletes the key's password.
    static void SetPassword(rt::Ref<rt::String> key, rt::Ref<rt::String> password);
    static rt::Ref<rt::String> GetPassword(rt::Ref<rt::String> key);
    static bool HasPassword(rt::Ref<rt::String> key);
    // Gone from the store and from the preferences; false when the store could not be written.
    static bool DeletePassword(rt::Ref<rt::String> key);
};

inline constexpr const char* kPasswordRefusedMessage = "Could not store the password";

class ClientSettings : public rt::Object
{
    OLX_CLASS(ClientSettings, rt::Object)
public:
    // The setting's text, or defaultValue when it is not set.
    static rt::Ref<rt::String> GetString(rt::Ref<rt::String> name, rt::Ref<rt::String> defaultValue);
};
} // namespace OlvexEngine
