/*
 * Backs the managed password and settings calls with the credential store and the settings lookup.
 * Managed strings are converted to UTF-8 at the edge, and the plain C++ functions do the work.
 * Saving, reading and deleting each deal with the credential store first and touch the old
 * preferences copy afterwards, so a store failure never costs the user the copy that remains.
 */
#include "Classes/Olvex/System/ClientStores.h"

#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/CredentialStore.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Calls/ClientStoresCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Services/Logging/Logging.h"

namespace
{
// Borrowed, not owned: a store set here has to outlive its use. Null selects the standard store.
CredentialStore* g_Store = nullptr;

CredentialStore& Store()
{
    return g_Store != nullptr ? *g_Store : CredentialStore::Standard();
}

// Removes a clear copy an earlier version kept in the preferences, and saves them at once so the
// copy does not outlive the call on disk either.
void ForgetLegacyCopy(const std::string& key)
{
    if (!PlayerPrefsHasKey(key))
        return;
    PlayerPrefsDeleteKey(key);
    PlayerPrefsSave();
}
} // namespace

void SetPasswordCredentialStore(CredentialStore* store)
{
    g_Store = store;
}

bool SavePassword(const std::string& key, const std::string& password)
{
    if (!Store().Save(key, password))
        return false;
    // Reached only once the store holds the new password. An old copy left behind could come back
    // as the answer if the store's entry later disappeared.
    ForgetLegacyCopy(key);
    return true;
}

// The credential store wins over the preferences. An old copy is looked at only when the store has
// no entry, and an empty one counts as no password.
std::optional<std::string> SavedPassword(const std::string& key)
{
    if (std::optional<std::string> saved = Store().Lookup(key))
        return saved;
    if (!PlayerPrefsHasKey(key))
        return std::nullopt;
    const std::string legacy = PlayerPrefsGetString(key);
    if (legacy.empty())
        return std::nullopt;
    // The clear copy is removed only after a successful save. If the save fails, the copy stays,
    // the caller still gets the password, and the next read tries the move again.
    if (Store().Save(key, legacy))
    {
        ForgetLegacyCopy(key);
        OLVEX_LOG("The saved password under \"%s\" moved from the preferences to the credential store", key.c_str());
    }
    return legacy;
}

bool DeleteSavedPassword(const std::string& key)
{
    if (!Store().Delete(key))
        return false;
    // Without this, the next SavedPassword would find the old copy and move the deleted password
    // back into the store.
    ForgetLegacyCopy(key);
    return true;
}

namespace
{
bool ManagedTrySetPassword(rt::String* key, rt::String* password)
{
    return SavePassword(rt::StringToUtf8(key), rt::StringToUtf8(password));
}

rt::String* ManagedGetPassword(rt::String* key)
{
    const std::optional<std::string> password = SavedPassword(rt::StringToUtf8(key));
    // Null tells the script that nothing is saved, which keeps that case apart from a saved empty
    // password.
    return password ? rt::NewStringUtf8(*password) : nullptr;
}

bool ManagedDeletePassword(rt::String* key)
{
    return DeleteSavedPassword(rt::StringToUtf8(key));
}

rt::String* ManagedGetSetting(rt::String* name, rt::String* defaultValue)
{
    const std::optional<std::string> value = LookupSetting(rt::StringToUtf8(name));
    // Without a setting, the caller's own default object is handed back, null included.
    return value ? rt::NewStringUtf8(*value) : defaultValue;
}

} // namespace

void RegisterClientStoreInternalCalls()
{
    RegisterInternalCall(client_stores_calls::TrySetPassword, &ManagedTrySetPassword);
    RegisterInternalCall(client_stores_calls::GetPassword, &ManagedGetPassword);
    RegisterInternalCall(client_stores_calls::DeletePassword, &ManagedDeletePassword);
    RegisterInternalCall(client_stores_calls::GetSetting, &ManagedGetSetting);
}
