#pragma once
// What the web screens share: the one web-result listener around a GET of the game's runner, JSON
// members by name, prefab copies under a grid, and the own user.

#include "Game/App/GameData.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/WebRequestRunner.h"
#include "Platform/LitJson/JsonData.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <string>

namespace web_screens
{
inline rt::Ref<rt::String> Text(const std::string& utf8)
{
    return rt::NewStringUtf8(utf8);
}

inline std::string Utf8(const rt::Ref<rt::String>& text)
{
    return text ? rt::StringToUtf8(text.get()) : std::string();
}

// Makes `listener` the only web-result listener and starts the GET of base + path; false (nothing
// sent) without a runner.
bool StartWebGet(rt::Ref<WebResultHandler> listener, const char* path, rt::Ref<WebParameters> query);
// Lets the listener go (null is fine).
void StopListening(rt::Ref<WebResultHandler> listener);

// json[name], raising as the JSON reader does for a missing member or a non-object.
inline rt::Ref<LitJson::JsonData> Member(const rt::Ref<LitJson::JsonData>& json, const char* name)
{
    return json->get_Item(Text(name));
}
// json[name] read as a text; raises for another type.
inline rt::Ref<rt::String> TextMember(const rt::Ref<LitJson::JsonData>& json, const char* name)
{
    return Member(json, name)->GetString();
}

// A copy of the prefab at `path` under `parent`, laid out with its siblings by the parent's grid
// (when it has one).
rt::Ref<OlvexEngine::GameObject> AddUnderGrid(rt::Ref<OlvexEngine::GameObject> parent, const char* path);
void Relayout(rt::Ref<OlvexEngine::GameObject> parent);

// The logged-in user, or null.
rt::Ref<SelfUserInfo> OwnUser();

// The text's decimal integer (an optional '-' and 1..18 digits); false for anything else.
bool ParseDecimal(const std::string& text, int64_t* value);

// The managed exception's message, for a log line.
std::string ThrownMessage(rt::ManagedThrow& thrown);

// What the player is told when a web answer breaks off while being read (a member missing or of
// another type): the panel stays as it was and usable.
inline constexpr const char* kUnreadableText = "The answer could not be read. Please try again.";
inline constexpr const char* kUnreadableCaption = "OK";
// Logs `line` and shows kUnreadableText in a message box.
void ReportUnreadable(const std::string& line);
// What the player is told when a request a screen waits on failed (no connection, a refused
// certificate, an error status, a limit hit): the runner's log line has the reason.
inline constexpr const char* kUnreachableText = "The web service cannot be reached. Please try again later.";
// Shows kUnreachableText in a message box (its button kUnreadableCaption).
void ReportUnreachable();
} // namespace web_screens
