#pragma once
// PlayerPrefs: the player's preferences, a persistent store of integers, floats and strings
// kept as entries of the application's user defaults. No cache: every call goes to the store.
// Keys have every "@" replaced by "_" first, so "a@b" and "a_b" name one preference.
// Values keep their kind: reading a float as an integer (or the reverse, or a string as a
// number) answers the caller's default, never a conversion.
//
// Main thread (scripts, start-up, pause); the store itself may be used from any thread.
// Setters always succeed; getters answer the default for a missing key or another kind.
// PlayerPrefsSave writes the store to disk (atomically, see UserDefaults.h); the shell calls
// it whenever the player pauses or resumes and when the player stops, and scripts through
// PlayerPrefs.Save for what must not wait for that (a logon's account).

#include <string>

class UserDefaults;

bool PlayerPrefsSetInt(const std::string& key, int value);
bool PlayerPrefsSetFloat(const std::string& key, float value);
bool PlayerPrefsSetString(const std::string& key, const std::string& value);
int PlayerPrefsGetInt(const std::string& key, int defaultValue = 0);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue = 0.0f);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue = std::string());
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
void PlayerPrefsSave();
// The same, false when the store could not be written (reported by the store; the values stay
// pending for the next save).
bool PlayerPrefsTrySave();

// Binds the managed preferences API ("OlvexEngine.PlayerPrefs::TrySetInt(System.String,
// System.Int32)" and the eight others) to these operations; keys and string values arrive as
// managed strings (null as empty text), GetString answers a new managed string. Call before
// the managed runtime starts.
void RegisterPlayerPrefsInternalCalls();

// The store behind the preferences: the application's standard user defaults unless set
// (tests; null restores the standard one).
void SetPlayerPrefsStore(UserDefaults* store);
// That store: the application's user defaults, which also keep the shell's own keys.
UserDefaults& ShellUserDefaults();
