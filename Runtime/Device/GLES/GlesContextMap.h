#pragma once
// One record per GL context: the objects GL does not share between contexts (its framebuffer
// objects, kept by its FramebufferGLES, and its vertex array object). The first record made is
// the main context's.

#include <cstdint>
#include <map>

class GlesApi;
class GfxDeviceGLES;
class FramebufferGLES;

struct GlesContextRecord
{
    FramebufferGLES* framebuffers = nullptr;
    uint32_t vertexArray = 0;
};

class GlesContextMap
{
public:
    // Records made for `device` get a FramebufferGLES of their own (none without a device).
    explicit GlesContextMap(GfxDeviceGLES* device = nullptr) : m_Device(device) {}
    ~GlesContextMap();
    // Makes the context's record current (creating it on first use; handle 1 is the main
    // context once one exists) and resets GL state.
    GlesContextRecord* SetActiveContext(GlesApi& api, uintptr_t context);
    // After the context was lost: every record forgets its framebuffer objects without GL calls
    // and no record is current until the next SetActiveContext.
    void ForgetAll(GlesApi& api);
    void DestroyAll(GlesApi& api);

    GlesContextRecord* Current() const { return m_Current; }
    GlesContextRecord* Main() const { return m_Main; }
    size_t Size() const { return m_Records.size(); }

private:
    GfxDeviceGLES* m_Device = nullptr;
    std::map<uintptr_t, GlesContextRecord*> m_Records;
    uintptr_t m_CurrentHandle = 0;
    GlesContextRecord* m_Current = nullptr;
    uintptr_t m_MainHandle = 0;
    GlesContextRecord* m_Main = nullptr;
};
