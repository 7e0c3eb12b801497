/*
 * Turns captured stack frames and managed exceptions into log text, and tidies trace text the
 * runtime has produced. FormatStackTrace is the shared core: ExtractStackTrace prints the current
 * frames with it, and the exception path appends its output below the exception's own traces.
 * PostprocessStacktrace works on finished text instead, one line at a time. Both shorten paths
 * with the folder stored by SetProjectFolder, which must be set before any line is post-processed.
 */
#include "Runtime/EngineAPI/StackTraceUtility.h"

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Services/Utility/StringUtility.h"

#include <cstring>

namespace OlvexEngine
{
namespace
{
// Frame line pieces.
constexpr const char* kNamespaceSeparator = ".";
constexpr const char* kMemberSeparator = ":";
constexpr const char* kParameterOpener = "(";
constexpr const char* kParameterSeparator = ", ";
constexpr const char* kCloser = ")";
constexpr const char* kLocationOpener = " (at ";
constexpr const char* kLineEnd = "\n";
// Log calls show where they were made, not the logging class's own file.
constexpr const char* kExcludedClassName = "Debug";
constexpr const char* kExcludedClassNamespace = "OlvexEngine";

// The engine's own logging and helper frames: of a run of them only the last one stays.
constexpr const char* kCollapsiblePrefixes[6] = {
    "OlvexEngine.Debug:",          "OlvexEngine.Logger:",       "OlvexEngine.DebugLogHandler:",
    "OlvexEngine.StackTraceUtility:", "OlvexEngine.SetupCoroutine:", "OlvexEngine.Application:CallLogCallback",
};
// Post-processing texts. The runtime's own trace lines read "at Ns.Class.Method (Int32) in /file:12".
constexpr const char* kSkipPrefix = "(wrapper";
constexpr const char* kStopPrefix = "System.Reflection.";
constexpr const char* kCutMarker = " (at ";
constexpr const char* kDropMarkers[3] = {"(wrapper managed-to-native)", "(wrapper delegate-invoke)",
                                         "(wrapper runtime-invoke)"};
constexpr const char* kLineOpener = "[";
constexpr const char* kSectionCloser = "]";
constexpr const char* kLeadingPrefix = "at "; // three characters
constexpr const char* kSectionOpener = " [0x";
constexpr const char* kNoiseText = " in <filename unknown>:0";
constexpr const char* kLocationMarker = " in /"; // five characters
// Exception texts.
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kWrappingPrefix = "Rethrow as ";
constexpr const char* kNullArgumentMessage = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnExceptionMessage =
    "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";

// PostprocessStacktrace erases these two texts by a literal 3 and 5, so changing a text's length
// has to fail the build here.
static_assert(std::char_traits<char>::length(kLeadingPrefix) == 3);
static_assert(std::char_traits<char>::length(kLocationMarker) == 5);

std::string s_ProjectFolder;

bool StartsWith(const std::string& text, const char* prefix)
{
    return HasPrefix(text.c_str(), prefix);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Searches on from the cut, so a match that only forms by joining the two sides is kept: removing
// "ab" from "aabb" leaves "ab". The searched text must not be empty, since an empty match erases
// nothing and the loop would never end.
void RemoveAll(std::string& text, const std::string& what)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

std::string Trimmed(const std::string& text)
{
    return TrimCharacters(text, " \t\r\n\v\f");
}

// The colon in the prefixes limits them to the Class:Method form that FormatStackTrace writes. It
// also keeps "OlvexEngine.Debug:" from matching DebugLogHandler lines.
bool IsCollapsible(const std::string& line)
{
    for (const char* prefix : kCollapsiblePrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}
} // namespace

const std::string& StackTraceUtility::ProjectFolder()
{
    return s_ProjectFolder;
}

void StackTraceUtility::SetProjectFolder(rt::Ref<rt::String> folder)
{
    s_ProjectFolder = rt::StringToUtf8(folder.get());
}

std::string StackTraceUtility::FormatStackTrace(const std::vector<rt::StackFrame>& frames)
{
    std::string text;
    text.reserve(255);
    for (const rt::StackFrame& frame : frames)
    {
        if (frame.methodName.empty() || frame.className.empty())
            continue;
        if (!frame.namespaze.empty())
            text += frame.namespaze + kNamespaceSeparator;
        text += frame.className + kMemberSeparator + frame.methodName + kParameterOpener;
        for (size_t i = 0; i < frame.parameterTypes.size(); ++i)
            text += (i > 0 ? kParameterSeparator : "") + frame.parameterTypes[i];
        text += kCloser;
        const bool excluded = frame.className == kExcludedClassName && frame.namespaze == kExcludedClassNamespace;
        if (!frame.file.empty() && !excluded)
        {
            std::string file = frame.file;
            if (file.compare(0, s_ProjectFolder.size(), s_ProjectFolder) == 0)
                file.erase(0, s_ProjectFolder.size());
            text += kLocationOpener + file + kMemberSeparator + std::to_string(frame.line) + kCloser;
        }
        text += kLineEnd;
    }
    return text;
}

rt::Ref<rt::String> StackTraceUtility::ExtractStackTrace()
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(FormatStackTrace(rt::CaptureFrames(1))));
}

bool StackTraceUtility::IsCollapsibleFrameLine(rt::Ref<rt::Object> line)
{
    if (!line)
        rt::ThrowNullReference();
    // Only the exact String class passes, which is what makes the static_cast below valid.
    if (line->klass_ != rt::ClassOf<rt::String>())
        rt::ThrowInvalidCast(line->klass_, rt::ClassOf<rt::String>());
    return IsCollapsible(rt::StringToUtf8(static_cast<rt::String*>(line.get())));
}

// Both outs are assigned at the very end, so an exception raised while the texts are built leaves
// the caller's values as they were.
void StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<rt::Object> exceptionObject,
                                                            rt::Ref<rt::String>& message,
                                                            rt::Ref<rt::String>& stackTrace)
{
    if (!exceptionObject)
        rt::ThrowFormat(rt::ClassOf<sys::ArgumentException>(), "%s", kNullArgumentMessage);
    if (!rt::IsInstanceOf(exceptionObject.get(), rt::ClassOf<sys::Exception>()))
        rt::ThrowFormat(rt::ClassOf<sys::ArgumentException>(), "%s", kNotAnExceptionMessage);
    // Innermost exception's text is the message; the traces read from the innermost outwards.
    std::string messageText;
    std::string trace;
    // Walks from the outermost exception inwards and puts each inner trace in front. For Outer
    // with message "a" wrapping Inner with message "b", the trace reads Inner's trace, "Rethrow as
    // Outer: a", Outer's trace; the message is "Inner: b" because the last pass overwrites it.
    for (sys::Exception* e = static_cast<sys::Exception*>(exceptionObject.get()); e != nullptr;
         e = e->get_InnerException().get())
    {
        const std::string own = rt::StringToUtf8(e->get_StackTrace().get());
        trace = trace.empty() ? own : own + kLineEnd + trace;
        std::string text = e->klass_->name;
        const std::string eMessage = rt::StringToUtf8(e->get_Message().get());
        // A message of whitespace only counts as absent and leaves just the class name; any other
        // goes in untrimmed.
        if (!Trimmed(eMessage).empty())
            text += kMessageSeparator + eMessage;
        messageText = text;
        if (e->get_InnerException())
            trace = kWrappingPrefix + text + kLineEnd + trace;
    }
    const std::string full = trace + kLineEnd + FormatStackTrace(rt::CaptureFrames(1));
    message = rt::Ref<rt::String>(rt::NewStringUtf8(messageText));
    stackTrace = rt::Ref<rt::String>(rt::NewStringUtf8(full));
}

rt::Ref<rt::String> StackTraceUtility::ExceptionText(rt::Ref<rt::Object> exception)
{
    rt::Ref<rt::String> message(rt::NewStringUtf8(""));
    rt::Ref<rt::String> stackTrace(rt::NewStringUtf8(""));
    ExtractStringFromExceptionInternal(exception, message, stackTrace);
    return rt::Ref<rt::String>(
        rt::NewStringUtf8(rt::StringToUtf8(message.get()) + kLineEnd + rt::StringToUtf8(stackTrace.get())));
}

rt::Ref<rt::String> StackTraceUtility::PostprocessStacktrace(rt::Ref<rt::String> traceObject, bool strip)
{
    if (!traceObject)
        return rt::Ref<rt::String>(rt::NewStringUtf8(""));
    const std::string trace = rt::StringToUtf8(traceObject.get());
    std::vector<std::string> lines;
    // A trace that ends in a line end yields one last empty entry. It prints nothing, but the line
    // before it then counts as having a successor in the collapse test.
    for (size_t start = 0;;)
    {
        const size_t end = trace.find('\n', start);
        lines.push_back(Trimmed(trace.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string out;
    out.reserve(trace.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        // Ends the whole trace, not just this line. The test runs before "at " is removed, so a
        // line still carrying that prefix does not match.
        if (strip && StartsWith(line, kStopPrefix))
            break;
        // Of "OlvexEngine.Debug:Internal_Log(...)", "OlvexEngine.Debug:Log(Object)" and
        // "Game.Player:Update()", the first is dropped because its successor also matches, and the
        // second stays without its location. The last entry of the list has no successor and is
        // neither collapsed nor cut.
        if (strip && i + 1 < lines.size() && IsCollapsible(line))
        {
            if (IsCollapsible(lines[i + 1]))
                continue;
            const size_t cut = line.find(kCutMarker);
            if (cut != std::string::npos)
                line.erase(cut);
        }
        // Bracketed lines go only in strip mode, the wrapper markers in both modes. The markers
        // are searched anywhere in the line because "at " may still stand before them.
        bool dropped = strip && StartsWith(line, kLineOpener) && EndsWith(line, kSectionCloser);
        for (const char* marker : kDropMarkers)
            dropped = dropped || line.find(marker) != std::string::npos;
        if (dropped)
            continue;
        if (StartsWith(line, kLeadingPrefix))
            line.erase(0, 3);
        // "Run () [0x00012] in /a.cs:3" becomes "Run () in /a.cs:3"; the space before the bracket
        // goes with it.
        const size_t opener = line.find(kSectionOpener);
        if (opener != std::string::npos)
        {
            const size_t closer = line.find(kSectionCloser, opener);
            if (closer != std::string::npos && closer > opener)
                line.erase(opener, closer - opener + 1);
        }
        RemoveAll(line, kNoiseText);
        // Checked per line, so a trace with nothing left to print does not raise. It also keeps an
        // empty search text away from RemoveAll.
        if (s_ProjectFolder.empty())
            rt::ThrowFormat(rt::ClassOf<sys::ArgumentException>(), "String cannot be of zero length.");
        // Runs before the backslashes are turned, so the folder must be spelled with the trace's
        // own separators. Turning them before the location search lets " in \" match as well.
        RemoveAll(line, s_ProjectFolder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // Takes the last match, as the location ends the line. "Ns.Class.Method (Int32) in
        // /file:12" becomes "Ns.Class.Method (Int32) (at file:12)"; the five erased characters
        // include the path's leading slash.
        const size_t marker = line.rfind(kLocationMarker);
        if (marker != std::string::npos)
        {
            line.erase(marker, 5);
            line.insert(marker, kLocationOpener);
            line += kCloser;
        }
        out += line + kLineEnd;
    }
    return rt::Ref<rt::String>(rt::NewStringUtf8(out));
}

// Callers look these names up as text. FormatStackTrace and ProjectFolder deal in plain C++ types
// and are not listed.
OLX_REGISTER_NAMED(StackTraceUtility, "StackTraceUtility", "OlvexEngine", rt::kEngineImageName)
{
    c.method("ExtractStackTrace", &StackTraceUtility::ExtractStackTrace);
    c.method("ExtractStringFromExceptionInternal", &StackTraceUtility::ExtractStringFromExceptionInternal);
    c.method("PostprocessStacktrace", &StackTraceUtility::PostprocessStacktrace);
    c.method("SetProjectFolder", &StackTraceUtility::SetProjectFolder);
    c.method("IsCollapsibleFrameLine", &StackTraceUtility::IsCollapsibleFrameLine);
    c.method("ExceptionText", &StackTraceUtility::ExceptionText);
}
} // namespace OlvexEngine
