/*
 * Registers a log listener for as long as the object lives and keeps the formatted text of each
 * error message in one list that all instances share.
 */
#pragma once
// Collects the error reports made while it lives, so tests can assert them.

#include <string>
#include <vector>

#include "Services/Logging/Logging.h"

class ErrorCapture
{
public:
    ErrorCapture()
    {
        // Listen gets no pointer to an instance, hence the static list. A new capture must empty
        // it of what an earlier one left.
        Lines().clear();
        listener_.callback = &Listen;
        AddLogListener(&listener_);
    }
    ~ErrorCapture() { RemoveLogListener(&listener_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    const std::vector<std::string>& lines() const { return Lines(); }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Listen(LogKind kind, const char* format, va_list args)
    {
        if (kind == LogKind::Error)
            Lines().push_back(VFormatToString(format, args));
    }

    LogListener listener_;
};
