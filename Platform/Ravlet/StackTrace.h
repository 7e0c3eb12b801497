#pragma once
// Stack traces of managed code: the frames of registered classes on the calling thread's stack,
// with namespace, class, method, parameter type names (managed names: Int32, Single, String),
// file and line. Frames of native code that belongs to no registered class are left out.
// Needs debug information for files and lines; without it they are empty and 0.
// Threads: any.

#include <string>
#include <vector>

namespace rt {

struct StackFrame
{
    std::string namespaze;
    std::string className;
    std::string methodName;
    std::vector<std::string> parameterTypes;
    std::string file;
    int line = 0;
};

// skip: frames to leave out above the caller.
std::vector<StackFrame> CaptureFrames(int skip = 0);
// What CaptureFrames answers for an executable without line tables (a release build): the frames
// named by the executable's symbol table, no files or lines.
std::vector<StackFrame> CaptureFramesBySymbols(int skip = 0);
// Whether this executable carries line tables, so that CaptureFrames gives files and lines.
bool FramesCarryFileAndLine();
// One line per frame: "at Ns.Class.Method (Int32, Single) in file:line\n".
std::string FormatFrames(const std::vector<StackFrame>& frames);
std::string CaptureStackTraceText(int skip = 0);

}  // namespace rt
