#pragma once
// The hardware statistics report: once per installation, one form POST of the device's
// hardware and software to the statistics service's "HWStats.cgi", protected by an MD5 digest
// over a salt and six of the fields. The service's host and the salt are settings; without a
// host (the default) nothing is ever sent.
//
// Threads: main thread (graphics start-up and player stop). Failures: none reported; the
// guard preference "StatsDone" is set before the request leaves, so a report is tried once.

#include <string>

// Host (with port, no scheme) and salt; the environment's OLVEX_HWSTATS_HOST and
// OLVEX_HWSTATS_SALT, when set, are the defaults.
void SetHardwareStatsService(const std::string& host, const std::string& salt);
void SubmitHardwareStats();
void ReleaseHardwareStatsRequest();
// Form escaping of one value: blank -> '+', control, high and reserved bytes -> "%xx".
std::string EscapeFormValue(const std::string& value);
// The version text without the driver text and the character before it (when found at 2 or later).
std::string ReduceGraphicsVersion(const std::string& version, const std::string& driver);
