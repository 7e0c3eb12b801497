#include "Services/Logging/Logging.h"
#include "Services/Logging/ConsolePrintHookQuery.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{
int g_StackTraceLogType = kStackTraceScriptOnly;
LogPreprocessHook g_PreprocessHook = nullptr;
ScriptLogCallback g_ScriptLogCallback = nullptr;
bool g_ScriptLogCallbackThreaded = false;
// Console lines come from any thread while a test may swap the hook.
std::atomic<ConsolePrintHook> g_PrintHook{nullptr};
LogListener g_Listeners;  // ring head; empty when it points to itself
thread_local int t_InsideLogCore = 0;

const size_t kFormatBufferSize = 10240;

struct OnceKey
{
    std::string message;
    int modeFlags;
    int instanceId;

    bool operator<(const OnceKey& other) const
    {
        if (instanceId != other.instanceId)
            return instanceId < other.instanceId;
        if (modeFlags != other.modeFlags)
            return modeFlags < other.modeFlags;
        return message < other.message;
    }
};
// The set and its nodes live under the Utility label.
template <class T>
struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template <class U>
    UtilityAllocator(const UtilityAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        return static_cast<T*>(LabelAlloc(count * sizeof(T), kMemUtility, 0, alignof(T) > 16 ? alignof(T) : 16, __FILE__, __LINE__));
    }
    void deallocate(T* ptr, size_t) { LabelFree(ptr, kMemUtility); }
    template <class U>
    bool operator==(const UtilityAllocator<U>&) const
    {
        return true;
    }
};
typedef std::set<OnceKey, std::less<OnceKey>, UtilityAllocator<OnceKey>> OnceSet;
OnceSet* g_ReportedOnce = nullptr;
Mutex* OnceMutex()
{
    static Mutex mutex;
    return &mutex;
}

void EnsureListenerRing()
{
    if (g_Listeners.next == nullptr)
        g_Listeners.next = g_Listeners.previous = &g_Listeners;
}

void NotifyListeners(LogKind kind, const char* format, ...)
{
    EnsureListenerRing();
    for (LogListener* node = g_Listeners.next; node != &g_Listeners; node = node->next)
    {
        if (node->callback == nullptr)
            continue;
        va_list args;
        va_start(args, format);
        node->callback(kind, format, args);
        va_end(args);
    }
}

void ConsoleWriteFormat(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleWrite(level, format, args);
    va_end(args);
}
}

LogKind LogKindForModeFlags(int modeFlags)
{
    if (modeFlags & 0x20000)
        return LogKind::Exception;
    if (modeFlags & 0x102951)
        return LogKind::Error;
    if (modeFlags & 0x200002)
        return LogKind::Assert;
    if (modeFlags & 0x1280)
        return LogKind::Warning;
    return LogKind::Log;
}

void ReportLogEntry(const char* message, int errorNum, const char* file, int line, int modeFlags,
                    int instanceId, int identifier, void* reserved)
{
    // The log core drops a report made from inside it (a log callback logging): its stack trace
    // would be taken only to be thrown away, at the cost of a walk through the script stack.
    if (t_InsideLogCore == 1)
        return;
    std::string processedTrace;
    std::string rawTrace;
    std::string fileText = file ? file : "";
    if (g_StackTraceLogType != kStackTraceFull && g_PreprocessHook != nullptr)
    {
        std::string messageCopy = message ? message : "";
        g_PreprocessHook(&messageCopy, &processedTrace, &rawTrace, errorNum, &fileText, &line, modeFlags, instanceId);
    }
    WriteLogEntry(message, processedTrace.c_str(), rawTrace.c_str(), errorNum, fileText.c_str(), line, modeFlags,
                  instanceId, identifier, reserved);
}

void WriteLogEntry(const char* message, const char* processedTrace, const char* rawTrace, int errorNum,
                   const char* file, int line, int modeFlags, int instanceId, int identifier, void* reserved)
{
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";
    LogKind kind = LogKindForModeFlags(modeFlags);
    if (t_InsideLogCore == 1)
        return;
    t_InsideLogCore = 1;

    if (g_ScriptLogCallback != nullptr && (g_ScriptLogCallbackThreaded || IsMainThread()))
        g_ScriptLogCallback(message, processedTrace ? processedTrace : "", kind);

    std::string consoleText = message;
    if (rawTrace != nullptr)
    {
        consoleText += '\n';
        consoleText += rawTrace;
    }

    if (errorNum != 0)
        NotifyListeners(kind, "%s (Error: %d)\n\n", message, errorNum);
    else
        NotifyListeners(kind, "%s\n\n", message);

    int level = 0;
    if (modeFlags & 0x404)
        level = 3;
    else if (modeFlags & 0x280)
        level = 2;
    else if (modeFlags & 0x200002)
        level = 1;

    bool multiLine = consoleText.find('\n') != std::string::npos;
    if (errorNum != 0)
    {
        ConsoleWriteFormat(level,
                           multiLine ? "%s \n(Error: %i Filename: %s Line: %i)\n\n" : "%s (Error: %i Filename: %s Line: %i)\n",
                           consoleText.c_str(), errorNum, file, line);
    }
    else if ((g_StackTraceLogType | (modeFlags & 0x300)) == 0)
    {
        ConsoleWriteFormat(level, "%s\n", message);
    }
    else
    {
        ConsoleWriteFormat(level, multiLine ? "%s \n(Filename: %s Line: %i)\n\n" : "%s (Filename: %s Line: %i)\n",
                           consoleText.c_str(), file, line);
    }
    t_InsideLogCore = 0;
}

void ReportLogEntryFormat(int modeFlags, int instanceId, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = VFormatToString(format, args);
    va_end(args);
    ReportLogEntry(message.c_str(), 0, file, line, modeFlags, instanceId, 0, nullptr);
}

void ReportLogEntryOnce(const std::string& message, int modeFlags, int instanceId)
{
    {
        ScopedMutexLock lock(*OnceMutex());
        if (g_ReportedOnce != nullptr && !g_ReportedOnce->insert(OnceKey{message, modeFlags, instanceId}).second)
            return;
    }
    ReportLogEntry(message.c_str(), 0, "", 0, modeFlags, instanceId, 0, nullptr);
}

void ClearReportedOnceMessages()
{
    ScopedMutexLock lock(*OnceMutex());
    if (g_ReportedOnce != nullptr)
        g_ReportedOnce->clear();
}

void CreateReportedOnceMessages()
{
    ScopedMutexLock lock(*OnceMutex());
    if (g_ReportedOnce == nullptr)
        g_ReportedOnce = OLVEX_NEW(OnceSet, kMemUtility)();
}

void DestroyReportedOnceMessages()
{
    ScopedMutexLock lock(*OnceMutex());
    OLVEX_DELETE(g_ReportedOnce, kMemUtility);
    g_ReportedOnce = nullptr;
}

namespace
{
StartupShutdownHook s_ReportedOnceHook([](void*) { CreateReportedOnceMessages(); },
                                       [](void*) { DestroyReportedOnceMessages(); }, 0);
} // namespace

void SetStackTraceLogType(int type)
{
    g_StackTraceLogType = type;
}

int GetStackTraceLogType()
{
    return g_StackTraceLogType;
}

void SetLogPreprocessHook(LogPreprocessHook hook)
{
    g_PreprocessHook = hook;
}

void SetScriptLogCallback(ScriptLogCallback callback, bool threaded)
{
    g_ScriptLogCallback = callback;
    g_ScriptLogCallbackThreaded = threaded;
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    g_PrintHook.store(hook);
}

ConsolePrintHook GetConsolePrintHook()
{
    return g_PrintHook.load();
}

void AddLogListener(LogListener* listener)
{
    EnsureListenerRing();
    listener->next = &g_Listeners;
    listener->previous = g_Listeners.previous;
    g_Listeners.previous->next = listener;
    g_Listeners.previous = listener;
}

void RemoveLogListener(LogListener* listener)
{
    if (listener->next == nullptr)
        return;
    listener->previous->next = listener->next;
    listener->next->previous = listener->previous;
    listener->next = listener->previous = nullptr;
}

void CleanupLogging()
{
    EnsureListenerRing();
    while (g_Listeners.next != &g_Listeners)
        RemoveLogListener(g_Listeners.next);
}

void ConsoleWrite(int level, const char* format, va_list args)
{
    if (const ConsolePrintHook hook = g_PrintHook.load())
    {
        va_list copy;
        va_copy(copy, args);
        int result = hook(level, format, copy);
        va_end(copy);
        if (result == 0)
            return;
    }
    // Console lines come from any thread: they go straight to standard output, whose stream locks
    // itself (a stream remembered on first use was a write two threads could race on).
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleWrite(5, format, args);
    va_end(args);
}

void ConsolePrintLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    size_t limit = maxLineLength < 0 ? 1023 : static_cast<size_t>(maxLineLength);
    if (limit == 0)
        return;  // no piece could ever make progress
    const char* p = text;
    while (*p == '\n' || *p == '\r')
        ++p;
    while (*p != '\0')
    {
        size_t length = strcspn(p, "\n\r");
        size_t piece = length < limit ? length : limit;
        std::string line(p, piece);
        ConsolePrintf("%s\n", line.c_str());
        p += piece;
        while (*p == '\n' || *p == '\r')
            ++p;
    }
}

std::string VFormatToString(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1);
}

std::string FormatToString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatToString(format, args);
    va_end(args);
    return result;
}
