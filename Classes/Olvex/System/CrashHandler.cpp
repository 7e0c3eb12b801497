/*
 * Reports why the process is going down and holds a few small helpers for the application shell.
 * Once installed, the terminate handler writes the exception's type, its text and the call stack
 * to standard error, then gives the previously installed handler its turn before aborting. The
 * helpers patch methods on a controller class record, subscribe a listener's callbacks to
 * application notifications, list fallback fonts and convert string maps.
 */
#include "Classes/Olvex/System/CrashHandler.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace
{
std::terminate_handler g_PreviousHandler = nullptr;
bool g_Installed = false;

// Falls back to the raw name when demangling fails. The demangler allocates its result with
// malloc, hence free, which accepts null.
std::string Demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return text;
}

// Covers at most 64 frames. backtrace_symbols returns a single block, so one free releases all the
// strings; if it returns null, the text stays empty.
std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols != nullptr && i < count; ++i)
    {
        if (i > 0)
            text += '\n';
        text += symbols[i];
    }
    std::free(symbols);
    return text;
}
} // namespace

void ShellInstallUncaughtExceptionHandler()
{
    // A second installation would record this handler as its own predecessor, and it would then
    // call itself without end.
    if (g_Installed)
        return;
    g_PreviousHandler = std::get_terminate();
    std::set_terminate(&ShellUncaughtExceptionHandler);
    g_Installed = true;
}

void ShellUncaughtExceptionHandler()
{
    std::string name = "unknown";
    std::string reason;
    // Null when terminate was called with no exception in flight; the name then stays "unknown".
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            // Rethrowing is how the type is recovered. Catching by reference lets typeid see the
            // most derived class. Something thrown that is no std::exception, such as throw 42,
            // reaches the second handler and is reported as "int" with no reason text.
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            name = Demangled(typeid(e).name());
            reason = e.what();
        }
        catch (...)
        {
            if (const std::type_info* type = abi::__cxa_current_exception_type())
                name = Demangled(type->name());
        }
    }
    // Standard error is this platform's system log on the way down: nothing may hold the line back.
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s\n", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    std::fflush(stderr);
    if (g_PreviousHandler != nullptr)
        g_PreviousHandler();
    std::abort(); // a terminate handler never returns
}

// Stops on a trap instruction, so the terminate handler does not run and nothing is printed here.
void ShellCrashNow()
{
    __builtin_trap();
}

void ShellAssertionFailure(const char* message)
{
    // Straight to standard error: the process is about to stop, nothing may swallow the reason.
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::abort();
}

// Swaps in a new implementation for a method the class must already answer; an unknown selector
// stops the process, so known is not null below. The existing type encoding is reused to keep the
// signature. Adding is tried first, and replacing happens only when the add is refused.
void ObjCSetKnownInstanceMethod(ControllerClass& record, const char* selector, InstanceMethodImp f)
{
    const InstanceMethod* known = record.FindInstanceMethod(selector);
    if (known == nullptr)
        ShellAssertionFailure((record.Name() + " does not answer " + selector).c_str());
    if (!record.AddMethod(selector, f, known->typeEncoding))
        record.ReplaceMethod(selector, f);
}

// Empty callbacks are skipped, so the tokens do not line up with the listener's fields: with only
// didBecomeActive and willTerminate set, two tokens come back, in that order.
std::vector<ObserverToken> ShellRegisterAppDelegateListener(const AppDelegateListener& listener)
{
    const std::pair<const NotificationCenter::Callback*, const char*> pairs[] = {
        {&listener.didFinishLaunching, "UIApplicationDidFinishLaunchingNotification"},
        {&listener.didBecomeActive, "UIApplicationDidBecomeActiveNotification"},
        {&listener.willResignActive, "UIApplicationWillResignActiveNotification"},
        {&listener.didEnterBackground, "UIApplicationDidEnterBackgroundNotification"},
        {&listener.willEnterForeground, "UIApplicationWillEnterForegroundNotification"},
        {&listener.willTerminate, "UIApplicationWillTerminateNotification"},
    };
    std::vector<ObserverToken> tokens;
    for (const auto& [callback, name] : pairs)
        if (*callback)
            tokens.push_back(NotificationCenter::Default().AddObserver(name, nullptr, *callback));
    return tokens;
}

// The list ends with a null pointer, which callers need to find its end. It is static, so the
// pointer stays valid and must not be freed.
const char* const* ShellFallbackFontNames()
{
    static const char* const names[] = {
        "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "AppleSDGothic Neo", ".Sukhumvit Set UI",
        "AppleGothic", "Noto Sans Yi", "Helvetica", ".LastResort", nullptr,
    };
    return names;
}

UserInfo StringMapToNSDictionary(const std::map<std::string, std::string>& fields)
{
    return UserInfo(fields.begin(), fields.end());
}
