#pragma once
// The process's command line, kept for the whole run and queried by name.
//
// Options are words after one dash, matched ignoring ASCII case; an option's
// values are the arguments after it up to the next one that begins with '-'.
// ParseCommandLine is called once at launch on the main thread, before any
// query; the queries may then run on any thread. argv is not copied: the
// caller's vector must outlive every query.

#include <string>
#include <vector>

// Stores argc/argv and acts on "batchmode", "automated", "runUnitTests" and
// "stackTraceLogType" (None, ScriptOnly or Full, compared exactly).
void ParseCommandLine(int argc, char** argv);

// True when some argument, the program path included, is "-" + name.
bool HasCommandLineArgument(const std::string& name);
// Values of the first occurrence of the option; empty when absent or without values.
std::vector<std::string> CommandLineArgumentValues(const std::string& name);
// The first value, or the empty text.
std::string CommandLineArgumentValue(const std::string& name);

// True unless "batchmode" or "automated" was given.
bool IsInteractiveSession();
bool IsRunningUnitTests();
