#include "Classes/Bridges/NativeLinkOpener.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
// The game's two link pairs: its page in the device's store, else the same page on the web; the
// messaging app of its login, else that app's page on the web.
constexpr const char* kFirstLink = "olvexstore://app/id0";
constexpr const char* kFirstFallback = "https://store.example.com/app/id0";
constexpr const char* kSecondLink = "wechat://";
constexpr const char* kSecondFallback = "https://wechat.example.com/";

void Log(const char* text) { OlvexEngine::Debug::Log(rt::NewStringUtf8(text)); }
} // namespace

void NativeLinkOpener::OpenWithFallback(rt::Ref<rt::String> url, rt::Ref<rt::String> fallbackUrl)
{
    Log("NativeLinkOpener: opening a link");
    IOSLogTest();
    // Strings cross to the shell as UTF-8 copies that live for the call.
    const std::string text = url ? rt::StringToUtf8(url.get()) : std::string();
    if (IOSOpenUrl(url ? text.c_str() : nullptr) == 0)
        OlvexEngine::Application::OpenURL(fallbackUrl);
}

void NativeLinkOpener::OpenFirstLink()
{
    OpenWithFallback(rt::NewStringUtf8(kFirstLink), rt::NewStringUtf8(kFirstFallback));
}

void NativeLinkOpener::OpenSecondLink()
{
    OpenWithFallback(rt::NewStringUtf8(kSecondLink), rt::NewStringUtf8(kSecondFallback));
}

void NativeLinkOpener::OnNativeText(rt::Ref<rt::String> text)
{
    Log("NativeLinkOpener: text from the shell");
    OlvexEngine::Debug::Log(text);
}

OLX_REGISTER(NativeLinkOpener, "", "Assembly - Game.dll")
{
    c.method("OpenWithFallback", &NativeLinkOpener::OpenWithFallback);
    c.method("OpenFirstLink", &NativeLinkOpener::OpenFirstLink);
    c.method("OpenSecondLink", &NativeLinkOpener::OpenSecondLink);
    c.method("OnNativeText", &NativeLinkOpener::OnNativeText);
    c.method("Start", &NativeLinkOpener::Start);
    c.method("Update", &NativeLinkOpener::Update);
}
