#pragma once
// Small helpers shared by the font asset, the label's two source files and the text printer.
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <cmath>
#include <cstring>
#include <string>

namespace UILabelInternal
{
// Half to even, as the engine's RoundToInt does. Whole values, most of what labels and the
// printer round, come back without the engine's spelled-out rounding.
inline int32_t RoundEven(float v)
{
    if (v > -1e9f && v < 1e9f)
    {
        const int32_t whole = int32_t(v);
        if (float(whole) == v)
            return whole;
    }
    return OlvexEngine::Mathf::RoundToInt32(v);
}

// The engine's RoundHalfEven, with whole values returned as they are.
inline float RoundedEven(float v)
{
    if (v > -1e9f && v < 1e9f && float(int32_t(v)) == v)
        return v;
    return OlvexEngine::Mathf::RoundHalfEven(v);
}

// An odd size grows by one, so a centred label stays on whole pixels.
inline int32_t EvenUp(int32_t v)
{
    return (v & 1) != 0 ? v + 1 : v;
}

// The size an axis takes from its measured text: never below the minimum, and widened back to
// the whole rect when only a part of it is drawn.
inline int32_t FitAxis(int32_t minimum, float measured, float region)
{
    int32_t v = RoundEven(measured);
    v = v < minimum ? minimum : v;
    if (region != 1.0f)
        v = RoundEven(float(v) / region);
    return v;
}

// Ordinal equality; null equals only null.
inline bool SameText(rt::String* a, rt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->Length() == b->Length() &&
           std::memcmp(a->Chars(), b->Chars(), size_t(a->Length()) * sizeof(char16_t)) == 0;
}

inline bool NearlySame(OlvexEngine::Color a, OlvexEngine::Color b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// The engine's approximate float equality.
inline bool Approximately(float a, float b)
{
    const float scale = std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
    return std::fabs(b - a) < scale;
}

inline bool ShaderNameHas(OlvexEngine::Material* material, const char* marker)
{
    if (!Alive(material))
        return false;
    rt::Ref<OlvexEngine::Shader> shader = material->get_shader();
    if (!Alive(shader.get()))
        return false;
    rt::Ref<rt::String> name = shader->get_name();
    return name && rt::StringToUtf8(name.get()).find(marker) != std::string::npos;
}

inline bool ShaderIsPremultiplied(OlvexEngine::Material* material)
{
    return ShaderNameHas(material, kUIPremultipliedMarker);
}
} // namespace UILabelInternal
