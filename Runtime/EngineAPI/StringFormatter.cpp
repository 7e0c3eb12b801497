/*
 * Passes a managed format string and argument array straight to the class library's composite
 * formatter.
 */
#include "Runtime/EngineAPI/StringFormatter.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{
rt::Ref<rt::String> StringFormatter::Format(rt::Ref<rt::String> format, rt::Array<rt::Ref<rt::Object>>* args)
{
    // String's static constructor runs here, if it has not yet, before formatting starts.
    rt::EnsureStaticConstructor(rt::ClassOf<rt::String>());
    return corlib::FormatComposite(format.get(), args);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::StringFormatter, "StringFormatter", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed().abstract_();
    c.method("Format", &OlvexEngine::StringFormatter::Format);
}
