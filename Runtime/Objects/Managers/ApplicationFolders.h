#pragma once
// The application's folders as scripts see them (data, streaming assets, persistent data), the
// yes/no and text preferences kept in the user-defaults store, and the copy buffer of the
// immediate-mode GUI and text editing (one process-wide text, empty at start; never the system
// pasteboard).
// Threads: main thread.
// Failures: a persistent data folder that cannot be made gives the empty text; a preference
// that is absent or not text reads as empty (strings) or as the caller's default (yes/no).

#include <string>

class UserDefaults;

std::string ApplicationContentsPath();
std::string GetDataPath();
std::string GetStreamingAssetsPath();
// The application's documents folder, created when missing.
std::string GetPersistentDataPath();

std::string GetPreferenceString(const char* key);
void SetPreferenceString(const char* key, const char* value);
// Exactly "yes" and "no" count; anything else gives the default.
bool GetPreferenceBool(const char* key, bool defaultValue);
void SetPreferenceBool(const char* key, bool value);
// The store behind the preferences: the application's standard user defaults unless set
// (tests; null restores the standard one).
void SetPreferenceStore(UserDefaults* store);

std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
