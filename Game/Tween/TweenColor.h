#pragma once
// The colour an object shows, as the colour kind, the colour entry points and the colour step find
// it: the first of a GUI texture, a GUI text (its material), a renderer (its material) and a light.
// Private to the folder.
#include "Platform/Corlib/System/ObjectCollections.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace TweenColor
{
using sys::Collections::Hashtable;

enum class Source
{
    None,
    GUITexture,
    GUIText,
    Renderer,
    Light,
};
Source SourceOf(OlvexEngine::GameObject* go);
// The main colour of the source; transparent black for none.
OlvexEngine::Color Read(OlvexEngine::GameObject* go, Source source);
// Writes the main colour; nothing for none.
void Write(OlvexEngine::GameObject* go, Source source, OlvexEngine::Color color);
// The colour a table asks for from `start`: `tint` whole, or else each of `red`, `green`, `blue`
// and `opacity` present replaces its channel.
OlvexEngine::Color Target(Hashtable* table, OlvexEngine::Color start);
// The material property a `colorProperty` code names (ColorPropertyName's member name); "_Color"
// for a code outside the enumeration.
const char* PropertyName(int32_t code);
} // namespace TweenColor
