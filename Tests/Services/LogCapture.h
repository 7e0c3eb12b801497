#pragma once
// Captures console lines for the duration of a scope instead of printing them.

#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <string>
#include <thread>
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
        s_Active.store(this);
        SetConsolePrintHook(&Hook);
    }
    // A worker thread may have taken the hook just before it is cleared: the capture goes only once
    // no line is being added to it. (A counter, not a lock: the hook allocates, and the heap prints
    // under its own lock.)
    ~LogCapture()
    {
        SetConsolePrintHook(nullptr);
        s_Active.store(nullptr);
        while (s_InHook.load() != 0)
            std::this_thread::yield();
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
        ++s_InHook;
        int answer = 1; // a late line of a capture already gone: printed
        if (LogCapture* self = s_Active.load())
        {
            std::string text = VFormatToString(format, args);
            ScopedMutexLock lock(self->m_Mutex);
            self->m_Lines.push_back(CapturedLine{level, format, text});
            answer = self->result;
        }
        --s_InHook;
        return answer;
    }
    static inline std::atomic<LogCapture*> s_Active{nullptr};
    static inline std::atomic<int> s_InHook{0};
    Mutex m_Mutex;
    std::vector<CapturedLine> m_Lines;
};
