/*
 * Builds the application's folder paths, reads and writes preferences, and holds the GUI's copied
 * text. The data paths are joined onto the contents path on each call. Preference calls all go
 * through one replaceable store, and booleans are kept there as strings.
 */
#include "Runtime/Objects/Managers/ApplicationFolders.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/PathUtility.h"

namespace
{
UserDefaults* s_Store = nullptr;

UserDefaults& Store() { return s_Store != nullptr ? *s_Store : UserDefaults::Standard(); }

// The GUI's copy buffer stays inside the process, apart from the system pasteboard.
std::string& CopyBuffer()
{
    static std::string buffer;
    return buffer;
}
} // namespace

std::string ApplicationContentsPath()
{
    return FileSystemRegistryInstance().GetApplicationContentsPath();
}

std::string GetDataPath()
{
    return JoinPath(ApplicationContentsPath(), "Data");
}

std::string GetStreamingAssetsPath()
{
    return JoinPath(GetDataPath(), "Raw");
}

// Creates the documents folder when it is missing; an empty result means it has no path or could
// not be created.
std::string GetPersistentDataPath()
{
    const std::string documents = SystemFolder(SystemFolderKind::Documents);
    if (documents.empty())
        return std::string();
    if (!IsDirectoryAtPath(documents) && !FileSystemRegistryInstance().CreateDirectoryRecursive(documents.c_str()))
        return std::string();
    return documents;
}

// Only the pointer is kept, so the store must outlive its use here; null goes back to the standard
// defaults.
void SetPreferenceStore(UserDefaults* store) { s_Store = store; }

std::string GetPreferenceString(const char* key)
{
    const auto value = Store().Lookup(key);
    // A missing key and a value of another kind both read as an empty string.
    return value.has_value() && value->kind == DefaultsKind::String ? value->bytes : std::string();
}

void SetPreferenceString(const char* key, const char* value)
{
    Store().SetString(key, value != nullptr ? value : "");
}

// Only exact "yes" or "no" counts; a stored "YES" or "1" gives defaultValue.
bool GetPreferenceBool(const char* key, bool defaultValue)
{
    const std::string value = GetPreferenceString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPreferenceBool(const char* key, bool value)
{
    SetPreferenceString(key, value ? "yes" : "no");
}

std::string GetSystemCopyBuffer() { return CopyBuffer(); }

void SetSystemCopyBuffer(const std::string& text) { CopyBuffer() = text; }
