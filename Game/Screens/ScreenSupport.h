#pragma once
// What the screens' files share: managed text from UTF-8.

#include "Platform/Ravlet/String.h"

#include <string>

inline rt::Ref<rt::String> ScreenText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}
