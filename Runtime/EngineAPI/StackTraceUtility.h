#pragma once
// StackTraceUtility: the texts of managed stack traces and exceptions that go into log messages.
// The engine calls it by name (the log stack-trace hook, exception texts, trace post-processing);
// frames come from the runtime's stack capture, one line per frame:
//   Namespace.Class:Method(Int32, String) (at path/File.cs:12)
// Post-processing in strip mode keeps only the last of a run of the engine's own logging frames,
// drops the runtime's wrapper lines and offsets, and rewrites "in <file>" locations.
// Threads: main thread. Failures: managed exceptions propagate to the engine's invocation.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/StackTrace.h"
#include "Platform/Ravlet/String.h"

#include <string>
#include <vector>

namespace OlvexEngine
{
class StackTraceUtility : public rt::Object
{
    OLX_CLASS(StackTraceUtility, rt::Object)
public:
    // The frames of the calling thread, leaving out ExtractStackTrace itself.
    static rt::Ref<rt::String> ExtractStackTrace();
    // Null or non-exception arguments raise ArgumentException and leave both outs unset.
    static void ExtractStringFromExceptionInternal(rt::Ref<rt::Object> exception, rt::Ref<rt::String>& message,
                                                   rt::Ref<rt::String>& stackTrace);
    // Null gives "". The project folder must have been set (an empty one raises ArgumentException).
    static rt::Ref<rt::String> PostprocessStacktrace(rt::Ref<rt::String> trace, bool strip);
    static void SetProjectFolder(rt::Ref<rt::String> folder);

    // True when the line (a string; anything else raises) starts with one of the engine's own
    // logging and helper frames.
    static bool IsCollapsibleFrameLine(rt::Ref<rt::Object> line);
    // Message, line end, then the stack trace.
    static rt::Ref<rt::String> ExceptionText(rt::Ref<rt::Object> exception);
    // One line per frame; a frame without class or method gives no line.
    static std::string FormatStackTrace(const std::vector<rt::StackFrame>& frames);
    // Paths below it are written relative to it; the empty text until the engine sets it.
    static const std::string& ProjectFolder();
};
} // namespace OlvexEngine
