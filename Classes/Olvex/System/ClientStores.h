#pragma once
// The natives of the managed PasswordStore and ClientSettings (Runtime/EngineAPI/Web/ClientStores.h).
//
// Saved passwords live in the credential store (Platform/Foundation/CredentialStore.h), never in
// the preferences. A password that an earlier version left in the clear under the same key of the
// preferences is still found: the first read moves it into the credential store and, once that is
// on disk, deletes the clear copy and saves the preferences. Saving or deleting a password also
// deletes any clear copy. Nothing here logs a password.
//
// Main thread (scripts); the stores themselves may be used from any thread.
// Failures: a store that cannot be written answers false (reported by the store, without the
// password); a legacy password that could not be moved stays where it was and is still answered.

#include <optional>
#include <string>

class CredentialStore;

bool SavePassword(const std::string& key, const std::string& password);
std::optional<std::string> SavedPassword(const std::string& key);
bool DeleteSavedPassword(const std::string& key);

// Binds "OlvexEngine.PasswordStore::TrySetPassword(System.String,System.String)",
// "...::GetPassword(System.String)", "...::DeletePassword(System.String)" and
// "OlvexEngine.ClientSettings::GetString(System.String,System.String)". Call before the managed
// runtime starts.
void RegisterClientStoreInternalCalls();

// The credential store behind the passwords: the application's standard one unless set (tests;
// null restores the standard one).
void SetPasswordCredentialStore(CredentialStore* store);
