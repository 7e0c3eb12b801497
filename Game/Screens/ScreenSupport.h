#pragma once
// What the screens' files share: the image their classes register in and managed text from UTF-8.

#include "Platform/Ravlet/String.h"

#include <string>

inline constexpr const char* kScreensImage = "Assembly - Game.dll";

inline rt::Ref<rt::String> ScreenText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}
