#pragma once
// Settings: what a run may change without a rebuild (the game server's address, the web service's
// base address, the authority its certificate is checked against). A setting `name` is looked up
//   1. in the environment as OLVEX_<NAME> (upper case), when set and not empty;
//   2. in the file "<preferences folder>/settings.conf", one "name = value" a line ('#' starts a
//      comment line, blank lines are skipped, spaces around name and value are dropped);
//   3. else the caller's default.
// Names are lower-case letters, digits and '_'; any other name is never found.
//
// Any thread; the file is read on every lookup (lookups are rare: start-up and connects).
// Failures: an unreadable file and malformed lines are reported through the log (file and line
// number, never the value) and the lookup goes on as if they were absent.

#include <map>
#include <optional>
#include <string>
#include <vector>

std::string SettingsFilePath();

std::optional<std::string> LookupSetting(const std::string& name);
std::string SettingOr(const std::string& name, const std::string& fallback);

// The settings of a file's text; each malformed line is named in problems ("line 3: ...").
std::map<std::string, std::string> ParseSettings(const std::string& text, std::vector<std::string>* problems);
