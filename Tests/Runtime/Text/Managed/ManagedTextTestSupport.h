#pragma once
// The managed text tests' engine: started once per process with the rendering and text classes,
// the text natives and Debug's (the generator's warnings); no device, so the atlas limit is set
// as a device would.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

inline void EnsureTextEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    StartManagedEngineForTests(
        [] {
            PublishRenderingClasses();
            PublishTextClasses();
            AddInternalCallRegistration(&RegisterTextInternalCalls);
            AddInternalCallRegistration(&RegisterApplicationInternalCalls);
        },
        nullptr);
    GetGraphicsCaps().maxTextureSize = 4096;
}

inline rt::Ref<rt::String> Text(const char* text) { return rt::Ref<rt::String>(rt::NewStringUtf8(text)); }
