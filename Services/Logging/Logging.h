#pragma once
// Logging: every error, warning, assertion, exception report and log line of the engine.
//
// Owns: the process-wide log state (stack-trace type, preprocess hook, script log
// callback, print hook, listener ring, once-only message set) and the console writer.
// Threads: any thread may report. Hooks and callbacks are installed during start-up and
// read without a lock; a report raised while the same thread is already reporting is
// dropped. The script log callback runs on the main thread only, unless it was
// installed as threaded.
// Failures: nothing here stops the process; a report is information and the caller
// decides what to do next. Missing standard output makes the console silent.

#include <cstdarg>
#include <string>

enum class LogKind : int
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// Mode flags given by reporters. The log core classifies by masks (see LogKindForModeFlags).
enum LogModeFlags : int
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x80,
    kLogModeDontAppendFileLine = 0x4000,
    kLogModeOutOfMemory = 0x8011,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

typedef void (*LogPreprocessHook)(std::string* message, std::string* processedTrace, std::string* rawTrace,
                                  int errorNum, std::string* file, int* line, int modeFlags, int instanceId);
typedef void (*ScriptLogCallback)(const std::string& message, const std::string& stackTrace, LogKind kind);
// Returns 0 when it has taken the line; anything else lets the line reach the log file too.
typedef int (*ConsolePrintHook)(int level, const char* format, va_list args);
typedef void (*LogListenerCallback)(LogKind kind, const char* format, va_list args);

// A node of the listener ring; the caller owns it and keeps it alive while linked.
struct LogListener
{
    LogListener* previous = nullptr;
    LogListener* next = nullptr;
    LogListenerCallback callback = nullptr;
};

LogKind LogKindForModeFlags(int modeFlags);

void ReportLogEntry(const char* message, int errorNum, const char* file, int line, int modeFlags,
                    int instanceId, int identifier, void* reserved = nullptr);
void WriteLogEntry(const char* message, const char* processedTrace, const char* rawTrace, int errorNum,
                   const char* file, int line, int modeFlags, int instanceId, int identifier,
                   void* reserved = nullptr);
// Formats the message first; what the reporting macros below call.
void ReportLogEntryFormat(int modeFlags, int instanceId, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Reports once per {message, flags, instance id} while the once-only set exists.
void ReportLogEntryOnce(const std::string& message, int modeFlags, int instanceId);
void ClearReportedOnceMessages();
// The start-up hooks create the once-only set and the shutdown hooks destroy it; before and
// after, every ReportLogEntryOnce reports.
void CreateReportedOnceMessages();
void DestroyReportedOnceMessages();

void SetStackTraceLogType(int type);
int GetStackTraceLogType();
void SetLogPreprocessHook(LogPreprocessHook hook);
void SetScriptLogCallback(ScriptLogCallback callback, bool threaded);
void SetConsolePrintHook(ConsolePrintHook hook);
void AddLogListener(LogListener* listener);
void RemoveLogListener(LogListener* listener);

void ConsoleWrite(int level, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a long text line by line, each cut to maxLineLength (1,023 when -1).
void ConsolePrintLines(const char* text, int maxLineLength);
// Unlinks every listener; the last step of the engine shutdown.
void CleanupLogging();

// printf-style formatting; output longer than 10,239 characters is cut.
std::string FormatToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatToString(const char* format, va_list args);

#define OLVEX_REPORT_(flags, instanceId, ...) ReportLogEntryFormat(flags, instanceId, __FILE__, __LINE__, __VA_ARGS__)
#define OLVEX_ERROR(...) OLVEX_REPORT_(kLogModeError, 0, __VA_ARGS__)
#define OLVEX_ERROR_OBJECT(instanceId, ...) OLVEX_REPORT_(kLogModeError, instanceId, __VA_ARGS__)
#define OLVEX_WARNING(...) OLVEX_REPORT_(kLogModeWarning, 0, __VA_ARGS__)
#define OLVEX_WARNING_OBJECT(instanceId, ...) OLVEX_REPORT_(kLogModeWarning, instanceId, __VA_ARGS__)
#define OLVEX_LOG(...) OLVEX_REPORT_(kLogModeLog, 0, __VA_ARGS__)
// Asserts stay on in every build: a failed one reports and execution continues.
#define OLVEX_ASSERT(condition) \
    do { if (!(condition)) OLVEX_REPORT_(kLogModeAssert, 0, "Assertion failed: %s", #condition); } while (0)
#define OLVEX_ASSERT_MSG(condition, ...) \
    do { if (!(condition)) OLVEX_REPORT_(kLogModeAssert, 0, __VA_ARGS__); } while (0)
