#pragma once
// The texts a person sees. A fixed text of the game (a prefab's caption, a message, the server's
// fixed answers) is a key of the toolkit's localisation table (`Localization`, written by the data
// writer from Game/Content/TextTable.h): `Localized` answers the table's text of the current
// language for a key, and any other text (a name, a number) unchanged.
// `ScreenTexts`, on a prefab's root and on each scene's UI root, turns the fixed texts of every
// label under it into the current language when it wakes (before the screens' own scripts start)
// and again when the language changes; a label whose text a screen has set since is left alone.
// `InstallTextHook` lets the areas below the toolkit (the money unit, the server's fixed texts)
// reach the table through GameUtil::Localize.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <initializer_list>
#include <string>

rt::Ref<rt::String> Localized(rt::Ref<rt::String> text);
rt::Ref<rt::String> Localized(const char* text);
// The key's text in the current language with its "{0}" replaced by `value` (a name, a number).
std::string LocalizedWith(const char* key, const std::string& value);
// The same with "{0}", "{1}", ... replaced by the values in turn.
std::string LocalizedWith(const char* key, std::initializer_list<std::string> values);
void InstallTextHook();

class ScreenTexts : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ScreenTexts, OlvexEngine::ScriptBehaviour)
public:
    // The labels turned and the keys they showed, side by side.
    rt::Ref<rt::Array<rt::Ref<UILabel>>> labels;
    rt::Ref<rt::Array<rt::Ref<rt::String>>> keys;
    // What each showed after the last turn: a label showing anything else was set by a screen.
    rt::Ref<rt::Array<rt::Ref<rt::String>>> shown;

    void Awake();
    void OnLanguageChanged();
};
