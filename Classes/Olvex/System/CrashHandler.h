#pragma once
// Small shell services others lean on: the handler that logs an uncaught exception before the
// process dies, the immediate crash the engine asks for on an unhandled managed exception, the
// assertion stop for shell usage errors, life-cycle listeners on the notification centre, the
// run-time installer of view-controller methods, the platform's fallback font names. (Engine code reaches the shell's device and folder queries
// directly, Classes/Olvex/System/SystemInfo.h and Folders.h; the processor count is the core services'.)
//
// Here the platform's uncaught-exception hook is the C++ terminate handler: an exception that
// leaves every frame (or std::terminate for any other reason) reaches ShellUncaughtExceptionHandler,
// which writes "Uncaught exception: <name>: <reason>\n<call stack>" to standard error (the system
// log of this platform) and passes on to the handler installed before it. Install once, on the main thread, before the shell runs;
// everything else is main-thread too, except that the handler runs on the thread that raised.

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/InstanceMethods.h"

#include <map>
#include <string>
#include <vector>

void ShellInstallUncaughtExceptionHandler();
[[noreturn]] void ShellUncaughtExceptionHandler();
// Ends the process at once with a trap (the engine's unhandled managed exception on the main
// thread; the engine's internal call makes sure of the thread).
[[noreturn]] void ShellCrashNow();
// A shell usage error: logged with the message, then the process stops.
[[noreturn]] void ShellAssertionFailure(const char* message);

// Installs f under the selector on the class (the view controllers' turn handlers): the class
// must already answer the selector, itself or through a superclass (otherwise a usage error,
// "<class> does not answer <selector>", stops the process); f is added to the class with the
// encoding of the method it answered, or replaces the class's own implementation.
void ObjCSetKnownInstanceMethod(ControllerClass& record, const char* selector, InstanceMethodImp f);

// A life-cycle listener: each method it has set is observed for its one notification.
struct AppDelegateListener
{
    NotificationCenter::Callback didFinishLaunching;
    NotificationCenter::Callback didBecomeActive;
    NotificationCenter::Callback willResignActive;
    NotificationCenter::Callback didEnterBackground;
    NotificationCenter::Callback willEnterForeground;
    NotificationCenter::Callback willTerminate;
};
// The observer tokens, one per method the listener has (it removes them itself).
std::vector<ObserverToken> ShellRegisterAppDelegateListener(const AppDelegateListener& listener);

// Fallback font names after the font system's own generic ones; ends with a null entry.
const char* const* ShellFallbackFontNames();

// The request's header fields as a text dictionary, in the map's key order.
UserInfo StringMapToNSDictionary(const std::map<std::string, std::string>& fields);
