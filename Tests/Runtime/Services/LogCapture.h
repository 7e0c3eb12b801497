#pragma once
// Captures console lines for the duration of a scope instead of printing them.

#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Threads/Threads.h"

#include <string>
#include <vector>

struct CapturedLine
{
    int level;
    std::string format;
    std::string text;
};

class LogCapture
{
public:
    LogCapture()
    {
        {
            ScopedMutexLock lock(s_ActiveMutex);
            s_Active = this;
        }
        SetConsolePrintHook(&Hook);
    }
    // A worker thread may have taken the hook just before it is cleared: the capture goes only once
    // no line is being added to it.
    ~LogCapture()
    {
        SetConsolePrintHook(nullptr);
        ScopedMutexLock lock(s_ActiveMutex);
        s_Active = nullptr;
    }

    std::vector<CapturedLine> Lines()
    {
        ScopedMutexLock lock(m_Mutex);
        return m_Lines;
    }
    std::string All()
    {
        std::string all;
        for (const CapturedLine& line : Lines())
            all += line.text;
        return all;
    }
    void Clear()
    {
        ScopedMutexLock lock(m_Mutex);
        m_Lines.clear();
    }
    // What the hook answers: 0 swallows the line, anything else lets it reach standard output.
    int result = 0;

private:
    static int Hook(int level, const char* format, va_list args)
    {
        std::string text = VFormatToString(format, args);
        ScopedMutexLock activeLock(s_ActiveMutex);
        LogCapture* self = s_Active;
        if (self == nullptr) // a late line of a capture already gone: printed
            return 1;
        ScopedMutexLock lock(self->m_Mutex);
        self->m_Lines.push_back(CapturedLine{level, format, text});
        return self->result;
    }
    static inline Mutex s_ActiveMutex;
    static inline LogCapture* s_Active = nullptr;
    Mutex m_Mutex;
    std::vector<CapturedLine> m_Lines;
};
