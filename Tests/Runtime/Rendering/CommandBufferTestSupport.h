#pragma once
// Command buffers written by hand for the tests that run them: commands appended to a buffer's
// stream in the recorded layout.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Loops/CommandBuffers.h"

#include <cstddef>
#include <cstdint>

// Appends commands to a buffer's stream in the recorded layout.
class CbStream
{
public:
    explicit CbStream(RenderingCommandBuffer& buffer) : m_Stream(buffer.Stream()) {}
    template <class T>
    CbStream& Put(const T& command, size_t bytes = sizeof(T))
    {
        Align(4);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&command);
        for (size_t i = 0; i < bytes; ++i)
            m_Stream.push_back(p[i]);
        return *this;
    }
    CbStream& Code(int32_t code) { return Put(code); }
    CbStream& Plugin(PluginRenderEventCallback callback, int32_t eventID)
    {
        Code(kRenderCommandRunPluginEvent);
        Align(8);
        const PluginEventPayload payload{callback, eventID, 0};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&payload);
        for (size_t i = 0; i < sizeof(payload); ++i)
            m_Stream.push_back(p[i]);
        return *this;
    }
    CbStream& Float(const char* name, float value)
    {
        return Put(SetGlobalFloatCommand{kRenderCommandSetGlobalFloat, FastPropertyName::IndexOf(name), value});
    }

private:
    void Align(size_t alignment)
    {
        while (m_Stream.size() % alignment != 0)
            m_Stream.push_back(0);
    }
    dynamic_array<uint8_t>& m_Stream;
};
