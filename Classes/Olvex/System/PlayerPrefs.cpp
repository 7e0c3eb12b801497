/*
 * Reads and writes typed preferences in a user defaults store and exposes the same operations to
 * managed code. Each Managed function turns its strings into UTF-8 and calls the matching
 * PlayerPrefs function, which rewrites the key with DefaultsKey and goes to the store that
 * ShellUserDefaults picks. The number getters trust the type encoding stored beside a value, so
 * what was written decides which getter can see it.
 */
#include "Classes/Olvex/System/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/Scripting/InternalCalls.h"

#include <algorithm>
#include <cstring>

namespace
{
// Borrowed, not owned: an installed store must outlive its use here. Null selects the standard
// defaults.
UserDefaults* g_Defaults = nullptr;

std::string DefaultsKey(const std::string& key)
{
    // Works on a copy, so the caller's key stays as it was. Every access by key has to pass
    // through here, or a value set under "a@b" would not be found again.
    std::string converted = key;
    std::replace(converted.begin(), converted.end(), '@', '_');
    return converted;
}

// The writer's type encoding says what a number is: the integer encodings of signed and
// unsigned char, int, short, long and long long, or float and double.
bool IsIntegerEncoding(char encoding)
{
    // The zero test comes first because strchr also finds the terminating null, which would make
    // an absent encoding count as an integer.
    return encoding != '\0' && std::strchr("cCiIsSlLqQ", encoding) != nullptr;
}

bool IsFloatEncoding(char encoding)
{
    return encoding == 'f' || encoding == 'd';
}
} // namespace

UserDefaults& ShellUserDefaults()
{
    // Chosen anew on each call, so a store swapped in by SetPlayerPrefsStore takes effect with the
    // next operation. The standard store is not touched while another is installed.
    return g_Defaults != nullptr ? *g_Defaults : UserDefaults::Standard();
}

void SetPlayerPrefsStore(UserDefaults* store)
{
    g_Defaults = store;
}

bool PlayerPrefsSetInt(const std::string& key, int value)
{
    ShellUserDefaults().SetInteger(DefaultsKey(key), value);
    return true;
}

bool PlayerPrefsSetFloat(const std::string& key, float value)
{
    ShellUserDefaults().SetFloat(DefaultsKey(key), value);
    return true;
}

bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    ShellUserDefaults().SetString(DefaultsKey(key), value);
    return true;
}

int PlayerPrefsGetInt(const std::string& key, int defaultValue)
{
    const std::optional<DefaultsValue> value = ShellUserDefaults().Lookup(DefaultsKey(key));
    // The optional is tested before it is dereferenced. The encoding then decides, not the amount:
    // a stored float 3.0 gives the default here, not 3.
    if (!value || !value->IsNumber() || !IsIntegerEncoding(value->encoding))
        return defaultValue;
    // Wider integers from other writers keep their low 32 bits.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value->integer)));
}

float PlayerPrefsGetFloat(const std::string& key, float defaultValue)
{
    const std::optional<DefaultsValue> value = ShellUserDefaults().Lookup(DefaultsKey(key));
    if (!value || !value->IsNumber() || !IsFloatEncoding(value->encoding))
        return defaultValue;
    // The store's number is a wider real; narrowing it to float rounds a double from another
    // writer to the nearest float.
    return static_cast<float>(value->real);
}

std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    const std::optional<DefaultsValue> value = ShellUserDefaults().Lookup(DefaultsKey(key));
    if (!value || value->kind != DefaultsKind::String)
        return defaultValue;
    return value->bytes;
}

bool PlayerPrefsHasKey(const std::string& key)
{
    // Asks for presence only, whatever the kind: a key holding a string answers true here while
    // PlayerPrefsGetInt still answers its default.
    return ShellUserDefaults().Lookup(DefaultsKey(key)).has_value();
}

void PlayerPrefsDeleteKey(const std::string& key)
{
    ShellUserDefaults().Remove(DefaultsKey(key));
}

void PlayerPrefsSave()
{
    // The result is dropped on purpose of the signature; a caller that must know whether the write
    // worked uses PlayerPrefsTrySave.
    PlayerPrefsTrySave();
}

bool PlayerPrefsTrySave()
{
    return ShellUserDefaults().Synchronize();
}

namespace
{
// The managed side's calls: managed strings in, UTF-8 to the store.
bool ManagedTrySetInt(rt::String* key, int32_t value) { return PlayerPrefsSetInt(rt::StringToUtf8(key), value); }
bool ManagedTrySetFloat(rt::String* key, float value) { return PlayerPrefsSetFloat(rt::StringToUtf8(key), value); }
bool ManagedTrySetString(rt::String* key, rt::String* value)
{
    return PlayerPrefsSetString(rt::StringToUtf8(key), rt::StringToUtf8(value));
}
int32_t ManagedGetInt(rt::String* key, int32_t defaultValue) { return PlayerPrefsGetInt(rt::StringToUtf8(key), defaultValue); }
float ManagedGetFloat(rt::String* key, float defaultValue) { return PlayerPrefsGetFloat(rt::StringToUtf8(key), defaultValue); }
rt::String* ManagedGetString(rt::String* key, rt::String* defaultValue)
{
    // The default makes the same round trip through UTF-8, so even a missing key returns a new
    // string object, not the one passed in.
    return rt::NewStringUtf8(PlayerPrefsGetString(rt::StringToUtf8(key), rt::StringToUtf8(defaultValue)));
}
bool ManagedHasKey(rt::String* key) { return PlayerPrefsHasKey(rt::StringToUtf8(key)); }
void ManagedDeleteKey(rt::String* key) { PlayerPrefsDeleteKey(rt::StringToUtf8(key)); }
bool ManagedTrySave() { return PlayerPrefsTrySave(); }

} // namespace

void RegisterPlayerPrefsInternalCalls()
{
    // Each function's parameter and return types have to match the managed declaration behind its
    // name, since the call arrives through the bare function pointer.
    RegisterInternalCall(application_calls::TrySetInt, &ManagedTrySetInt);
    RegisterInternalCall(application_calls::TrySetFloat, &ManagedTrySetFloat);
    RegisterInternalCall(application_calls::TrySetString, &ManagedTrySetString);
    RegisterInternalCall(application_calls::GetInt, &ManagedGetInt);
    RegisterInternalCall(application_calls::GetFloat, &ManagedGetFloat);
    RegisterInternalCall(application_calls::GetString, &ManagedGetString);
    RegisterInternalCall(application_calls::HasKey, &ManagedHasKey);
    RegisterInternalCall(application_calls::DeleteKey, &ManagedDeleteKey);
    RegisterInternalCall(application_calls::TrySave, &ManagedTrySave);
}
