#pragma once
// What the lobby's account panels (bank, mail, rankings and the web-backed panels) share beside the
// web screens' helpers: click hooks, the web reply envelope read inside a guard, the one-button
// message box, the own user's texts for queries and closing a panel through the panel manager.
//
// Web replies: one JSON object with an integer "status" (0 = success) and a "message" text; lists
// add "count" and a "data" array. ReadReply logs a failed request (null reply; the player is told
// the web service cannot be reached) or a reply that is not such an object and answers false; the
// panels then change nothing and stay usable.
// Threads: main thread only.

#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"

#include <string>

class UILabel;

namespace bank_screens
{
using GameObject = OlvexEngine::GameObject;
using ClickHandler = UIInputHook::ObjectHandler;

inline constexpr const char* kStatusMember = "status";
inline constexpr const char* kMessageMember = "message";
inline constexpr const char* kCountMember = "count";
inline constexpr const char* kDataMember = "data";
inline constexpr const char* kBoxCaption = "OK";
// Log lines of ReadReply: prefix + the panel's name (+ the reader's message).
inline constexpr const char* kFailedRequestLine = "web answer missing: ";
inline constexpr const char* kUnreadableLine = "web answer unreadable: ";

// The object's click hook gets `handler`, replacing any earlier one; a missing object is skipped.
void Hook(const rt::Ref<GameObject>& button, rt::Ref<ClickHandler> handler);

struct WebReply
{
    rt::Ref<LitJson::JsonData> json;
    int32_t status = -1;
};
// Parses the reply and its status; false (logged under `what`) for a failed request or a reply
// that is not JSON or has no integer status.
bool ReadReply(const rt::Ref<rt::String>& reply, const char* what, WebReply* out);
// The reply's message text; raises as the JSON reader does when it is missing or not a text.
std::string MessageOf(const WebReply& reply);
// Logs that the reply broke off while being read (what + the exception's message) and tells the
// player so (web_screens::ReportUnreadable).
void LogUnreadable(const char* what, rt::ManagedThrow& thrown);
// Runs `read` inside the error guard: an exception ends it and is logged under `what`; true when
// it ran through.
template <class F>
bool Guarded(const char* what, F&& read)
{
    try
    {
        read();
        return true;
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable(what, thrown);
        return false;
    }
}
// ReadReply, and for status 0 true; a refusal shows the reply's message and answers false.
bool Accepted(const rt::Ref<rt::String>& reply, const char* what, WebReply* out);
// ReadReply, then the reply's message in a box whatever the status; false when nothing was shown.
bool ShowReplyMessage(const rt::Ref<rt::String>& reply, const char* what, WebReply* out);
// The count of a list reply (never below 0) and its data array in `items`; the count may exceed
// the items present (reading past them raises). Raises for missing members.
int32_t ListOf(const WebReply& reply, rt::Ref<LitJson::JsonData>* items);
// How many entries to allocate for `count` items of `items`: never more than are present.
int32_t HeldCount(int32_t count, const rt::Ref<LitJson::JsonData>& items);
// Takes the panel's listener out of the web-result slot and forgets it.
void Release(rt::Ref<WebResultHandler>& listener);

// A message box with an empty title, the text and the OK button, no handler of its own.
void ShowBox(const std::string& text);

// The own user's account text, credential text and user id in decimal ("" without a user).
rt::Ref<rt::String> AccountText();
rt::Ref<rt::String> CredentialText();
rt::Ref<rt::String> UserIdText();

// Small widget steps that skip a missing object: a label's text (a fixed text of the text table,
// such as the web side's task names, in the player's language), an atlas sprite's name (on the
// object's UIAtlasSprite), an object's active flag; the value of the object's UIInput (null when
// there is none) and whether a text is null or empty.
void SetLabel(const rt::Ref<UILabel>& label, rt::Ref<rt::String> text);
void SetSprite(const rt::Ref<GameObject>& go, const char* sprite);
void SetActive(const rt::Ref<GameObject>& go, bool active);
rt::Ref<rt::String> InputText(const rt::Ref<GameObject>& go);
bool IsEmpty(const rt::Ref<rt::String>& text);

// Asks the plaza for the own score (110/140) when there is game data.
void AskFreshScore();

// Closes the panel the behaviour sits on (nothing without a panel manager).
void ClosePanelOf(OlvexEngine::Component* behaviour);
// Closes the screen the behaviour sits on the way the panel manager opened it: as a popup when it
// sits in the popup container, else as the panel (nothing without a panel manager).
void CloseOpenedOf(OlvexEngine::Component* behaviour);
// Destroys every child of the object, detaching each at once.
void RemoveChildren(const rt::Ref<GameObject>& parent);
// The component of the object, or null for a missing object.
template <class T>
rt::Ref<T> ComponentOf(const rt::Ref<GameObject>& go)
{
    return OlvexEngine::Object::op_Implicit(go.get()) ? go->GetComponent<T>() : nullptr;
}
} // namespace bank_screens
