/*
 * Resolves a setting by name, from the environment first and from the settings file second.
 * LookupSetting checks the name, builds the variable's name from it, and only when that variable
 * is missing or empty reads the file, hands the text to ParseSettings and searches the map it gets
 * back. No result is kept between calls, so an edited file counts from the next lookup on.
 * SettingOr takes the same path and puts the caller's fallback in place of an empty result.
 */
#include "Platform/Foundation/Settings.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/PathUtility.h"

#include <cstdlib>
#include <sstream>

namespace
{
// The ranges are plain ASCII and do not depend on the locale. LookupSetting relies on this set:
// each accepted letter has a capital 26 letters on, and digits and '_' go into the variable's name
// as they are.
bool IsSettingName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// False for a missing file (silently) and for one that cannot be read (reported).
bool ReadWholeFile(const std::string& path, std::string& text)
{
    // Tested first, so a lookup made before start-up is reported instead of passing for a missing
    // file.
    if (!FileSystemRegistryExists())
    {
        OLVEX_ERROR("Could not read the settings %s: the file system is not started", path.c_str());
        return false;
    }
    if (!PathIsExistingFile(path))
        return false;
    if (ReadStringFromFile(&text, path))
        return true;
    OLVEX_ERROR("Could not read the settings %s", path.c_str());
    return false;
}

std::string Trim(const std::string& text)
{
    // '\r' is in the set because getline leaves it at the end of a line that was written with
    // CRLF.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
} // namespace

std::string SettingsFilePath()
{
    const std::string folder = SystemFolder(SystemFolderKind::Preferences);
    return folder.empty() ? std::string() : JoinPath(folder, "settings.conf");
}

std::map<std::string, std::string> ParseSettings(const std::string& text, std::vector<std::string>* problems)
{
    std::map<std::string, std::string> settings;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // The first '=' splits the line, so "a = b=c" gives the name "a" and the value "b=c".
        const size_t equals = trimmed.find('=');
        const std::string name = equals == std::string::npos ? std::string() : Trim(trimmed.substr(0, equals));
        if (equals == std::string::npos || !IsSettingName(name))
        {
            if (problems != nullptr)
                problems->push_back("line " + std::to_string(number) +
                                    (equals == std::string::npos ? ": no '=' after a name"
                                                                 : ": a name is lower-case letters, digits and '_'"));
            continue;
        }
        // A name that occurs twice keeps its last value, and "name =" stores an empty value.
        settings[name] = Trim(trimmed.substr(equals + 1));
    }
    return settings;
}

std::optional<std::string> LookupSetting(const std::string& name)
{
    if (!IsSettingName(name))
        return std::nullopt;
    std::string variable = "OLVEX_";
    // For example, "web_url2" is looked up as OLVEX_WEB_URL2.
    for (char c : name)
        variable += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (const char* value = std::getenv(variable.c_str()); value != nullptr && value[0] != '\0')
        return std::string(value);

    const std::string path = SettingsFilePath();
    if (path.empty())
        return std::nullopt;
    std::string text;
    if (!ReadWholeFile(path, text))
        return std::nullopt;
    std::vector<std::string> problems;
    const std::map<std::string, std::string> settings = ParseSettings(text, &problems);
    for (const std::string& problem : problems)
        OLVEX_WARNING("The settings %s: %s is skipped", path.c_str(), problem.c_str());
    const auto found = settings.find(name);
    if (found == settings.end())
        return std::nullopt;
    return found->second;
}

std::string SettingOr(const std::string& name, const std::string& fallback)
{
    // An empty value in the file counts as found and is returned; an empty environment variable
    // does not.
    return LookupSetting(name).value_or(fallback);
}
