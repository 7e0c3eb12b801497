// Stack capture through the compiler's libbacktrace, mapped onto registered classes.

#include "Runtime/Services/Threads/Threads.h"
#include "Platform/Ravlet/StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Runtime_local.h"

namespace rt {

namespace {

backtrace_state* State()
{
    static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return state;
}

struct RawFrame
{
    std::string function;
    std::string file;
    int line;
};

int CollectFrame(void* data, uintptr_t, const char* file, int line, const char* function)
{
    if (function == nullptr)
        return 0;
    auto* frames = static_cast<std::vector<RawFrame>*>(data);
    std::string name = function;
    if (name.rfind("_Z", 0) == 0)
    {
        int status = 0;
        char* out = abi::__cxa_demangle(function, nullptr, nullptr, &status);
        if (status == 0 && out != nullptr)
            name = out;
        std::free(out);
    }
    frames->push_back({std::move(name), file != nullptr ? file : "", line});
    return 0;
}

void IgnoreError(void*, const char*, int) {}

// Splits "a::b<c, d>, e" at top-level commas.
std::vector<std::string> SplitParameters(std::string_view text)
{
    std::vector<std::string> out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        char ch = i < text.size() ? text[i] : ',';
        if (ch == '<' || ch == '(')
            ++depth;
        else if (ch == '>' || ch == ')')
            --depth;
        else if (ch == ',' && depth == 0)
        {
            std::string_view part = text.substr(start, i - start);
            while (!part.empty() && part.front() == ' ')
                part.remove_prefix(1);
            if (!part.empty())
                out.emplace_back(part);
            start = i + 1;
        }
    }
    return out;
}

std::string ManagedTypeName(std::string cpp)
{
    static const struct
    {
        const char* cpp;
        const char* managed;
    } kPrimitives[] = {
        {"bool", "Boolean"},   {"char16_t", "Char"},  {"signed char", "SByte"},     {"unsigned char", "Byte"},
        {"short", "Int16"},    {"unsigned short", "UInt16"}, {"int", "Int32"},      {"unsigned int", "UInt32"},
        {"long", "Int64"},     {"unsigned long", "UInt64"},  {"float", "Single"},   {"double", "Double"},
        {"void*", "IntPtr"},
    };
    bool byRef = false;
    if (!cpp.empty() && cpp.back() == '&')
    {
        byRef = true;
        cpp.pop_back();
    }
    if (cpp.rfind("rt::Ref<", 0) == 0 && cpp.back() == '>')
        cpp = cpp.substr(8, cpp.size() - 9);
    while (!cpp.empty() && (cpp.back() == '*' || cpp.back() == ' '))
        cpp.pop_back();
    if (cpp.rfind("const ", 0) == 0)
        cpp = cpp.substr(6);
    std::string name = cpp;
    for (const auto& p : kPrimitives)
        if (cpp == p.cpp)
            name = p.managed;
    if (const ClassRecord* k = ClassByCppName(cpp))
        name = k->name;
    return byRef ? name + "&" : name;
}

bool ToManagedFrame(const RawFrame& raw, StackFrame& out)
{
    const std::string& f = raw.function;
    size_t open = f.find('(');
    if (open == std::string::npos)
        return false;
    std::string_view qualified(f.data(), open);
    size_t sep = qualified.rfind("::");
    if (sep == std::string_view::npos)
        return false;
    const ClassRecord* k = ClassByCppName(qualified.substr(0, sep));
    if (k == nullptr)
        return false;
    out.namespaze = k->namespaze;
    out.className = k->name;
    out.methodName = std::string(qualified.substr(sep + 2));
    size_t close = f.rfind(')');
    for (std::string& p : SplitParameters(std::string_view(f).substr(open + 1, close - open - 1)))
        out.parameterTypes.push_back(ManagedTypeName(p));
    out.file = raw.file;
    out.line = raw.line;
    return true;
}

}  // namespace

std::vector<StackFrame> CaptureFrames(int skip)
{
    std::vector<RawFrame> raw;
    static Mutex mutex; // libbacktrace reads debug info lazily; keep one reader at a time
    {
        ScopedMutexLock lock(mutex);
        backtrace_full(State(), skip + 1, &CollectFrame, &IgnoreError, &raw);
    }
    std::vector<StackFrame> frames;
    for (const RawFrame& r : raw)
    {
        StackFrame frame;
        if (ToManagedFrame(r, frame))
            frames.push_back(std::move(frame));
    }
    return frames;
}

std::string FormatFrames(const std::vector<StackFrame>& frames)
{
    std::string out;
    for (const StackFrame& f : frames)
    {
        out += "at ";
        if (!f.namespaze.empty())
            out += f.namespaze + ".";
        out += f.className + "." + f.methodName + " (";
        for (size_t i = 0; i < f.parameterTypes.size(); ++i)
            out += (i > 0 ? ", " : "") + f.parameterTypes[i];
        out += ")";
        if (!f.file.empty())
            out += " in " + f.file + ":" + std::to_string(f.line);
        out += "\n";
    }
    return out;
}

std::string CaptureStackTraceText(int skip)
{
    return FormatFrames(CaptureFrames(skip + 1));
}

}  // namespace rt
