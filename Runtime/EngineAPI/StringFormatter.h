#pragma once
// OlvexEngine.StringFormatter: the one composite-formatting helper every ToString of the value
// types goes through. Format raises what the class library's composite formatting raises
// (FormatException for a bad format, ArgumentNullException for a null format or array).
// Threads: any attached thread.

#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine
{
class StringFormatter : public rt::Object
{
    OLX_CLASS(StringFormatter, rt::Object)

    static rt::Ref<rt::String> Format(rt::Ref<rt::String> format, rt::Array<rt::Ref<rt::Object>>* args);
};

// Boxes the values in order (strings and objects go in as they are) and formats them.
template <class... A>
rt::Ref<rt::String> FormatComponents(const char* format, const A&... values)
{
    rt::Array<rt::Ref<rt::Object>>* args = rt::NewArray<rt::Ref<rt::Object>>(static_cast<int32_t>(sizeof...(A)));
    int32_t index = 0;
    ((args->Items()[index++] = corlib::AsObject(values)), ...);
    return StringFormatter::Format(rt::NewStringUtf8(format), args);
}
} // namespace OlvexEngine
