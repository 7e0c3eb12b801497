/*
 * Backs managed styles, style states and offsets with plain C++ records and registers the
 * functions that reach them. Each managed object carries its record in nativePtr: an init call
 * allocates it, the accessors go through RecordOf to read or write fields, and a cleanup call
 * deletes it and clears the pointer, so init has to run before the accessors. A style's record
 * contains its states and offsets, and two calls hand out addresses inside it. The registration
 * function at the end binds the calls to their gui_calls keys.
 */
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include "Runtime/EngineAPI/Calls/GUICalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"

// The natives that only read and write the records behind styles, style states and offsets: they
// need nothing of the GUI itself, so programs that store styles in script fields have them without
// the GUI module.
namespace
{
using OlvexEngine::Color;

[[noreturn]] void ThrowGetRef() { rt::ThrowNew<sys::NullReferenceException>("GetRef"); }

// The accessors below take their record from here, so how a managed object maps to its record is
// decided in one place, GUIRecordOf. The caller names the record type; it has to be the type the
// matching init call allocated.
template <class T>
T& RecordOf(rt::Object* self)
{
    return GUIRecordOf<T>(self);
}

// ---- GUIStyleState, RectOffset ----
void StateInit(OlvexEngine::GUIStyleState* self) { self->nativePtr = new ::GUIStyleState(); }
// Deletes through the exact type that StateInit allocated, since nativePtr is untyped and the cast
// picks the destructor.
void StateCleanup(OlvexEngine::GUIStyleState* self)
{
    // A null object or an already cleared pointer is accepted, so a second cleanup of the same
    // object does nothing.
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<::GUIStyleState*>(self->nativePtr);
    // Clearing the pointer is what makes the test above catch a repeated call; without it the
    // record would be deleted twice.
    self->nativePtr = nullptr;
}
// The record stores the background as an instance id, not a pointer, so each read resolves it
// again: first an existing managed wrapper, then the persistent manager.
OlvexEngine::Object* StateBackground(OlvexEngine::GUIStyleState* self)
{
    const InstanceID id = RecordOf<::GUIStyleState>(self).m_Background;
    // Id 0 means no background is set, and it returns before any lookup.
    if (id == 0)
        return nullptr;
    // The cheap path: an object that already has a wrapper is returned without asking the
    // persistent manager.
    if (rt::Object* wrapper = ManagedWrapperOfInstanceID(id))
        return static_cast<OlvexEngine::Object*>(wrapper);
    // With no wrapper yet, the manager finds or creates the native object for the id, and that
    // object's wrapper is returned. A read can therefore bring an object into being.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        if (::Object* object = manager->FindOrCreateForThreadedLoad(id))
            return static_cast<OlvexEngine::Object*>(ManagedWrapperOf(object));
    // Reached when there is no persistent manager or it yields no object; the script sees the same
    // null as for an unset background.
    return nullptr;
}
// The colour arrives by pointer, and its four channels are copied into a new value, so the record
// keeps no link to the caller's Color.
void StateSetTextColor(OlvexEngine::GUIStyleState* self, Color* c)
{
    RecordOf<::GUIStyleState>(self).m_TextColor = ColorRGBA(c->r, c->g, c->b, c->a);
}

// Overwrites nativePtr without looking at its old value, so it belongs once per object; the record
// is then owned by that object until OffsetCleanup.
void OffsetInit(OlvexEngine::RectOffset* self) { self->nativePtr = new ::RectOffset(); }
void OffsetCleanup(OlvexEngine::RectOffset* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<::RectOffset*>(self->nativePtr);
    self->nativePtr = nullptr;
}
::RectOffset& OffsetOf(OlvexEngine::RectOffset* self) { return RecordOf<::RectOffset>(self); }
int32_t OffsetGetLeft(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Left; }
void OffsetSetLeft(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Left = v; }
int32_t OffsetGetRight(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Right; }
void OffsetSetRight(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Right = v; }
int32_t OffsetGetTop(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Top; }
void OffsetSetTop(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Top = v; }
int32_t OffsetGetBottom(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Bottom; }
void OffsetSetBottom(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Bottom = v; }
// Sum of the two side offsets, computed on each call and not stored: left 4 and right 6 give 10. A
// negative side reduces the sum.
int32_t OffsetHorizontal(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Left + OffsetOf(s).m_Right; }
int32_t OffsetVertical(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Top + OffsetOf(s).m_Bottom; }

// ---- GUIStyle ----
::GUIStyle& StyleOf(OlvexEngine::GUIStyle* self) { return RecordOf<::GUIStyle>(self); }
void StyleInit(OlvexEngine::GUIStyle* self) { self->nativePtr = new ::GUIStyle(); }
// Deleting the style's record also ends the states and offsets inside it, so addresses obtained
// from StyleStatePtr or StyleOffsetPtr must not be used afterwards.
void StyleCleanup(OlvexEngine::GUIStyle* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<::GUIStyle*>(self->nativePtr);
    self->nativePtr = nullptr;
}
// Builds a managed string from the stored UTF-8 bytes on each call, so reading the name in a loop
// costs a conversion every time.
rt::String* StyleGetName(OlvexEngine::GUIStyle* self) { return ScriptApi::NewStringUtf8(StyleOf(self).m_Name.c_str()); }
void StyleSetName(OlvexEngine::GUIStyle* self, rt::String* name) { StyleOf(self).m_Name = ScriptApi::StringToUtf8(name); }
// Returns the address of a state inside the style's own record, not a copy, so writes through it
// change the style. The index must lie within m_States.
void* StyleStatePtr(OlvexEngine::GUIStyle* self, int32_t i) { return &StyleOf(self).m_States[i]; }
void* StyleOffsetPtr(OlvexEngine::GUIStyle* self, int32_t i)
{
    ::GUIStyle& style = StyleOf(self);
    ::RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    // The order of the table is the index contract: 0 border, 1 margin, 2 padding, 3 overflow. The
    // mask keeps the index inside the table, so 5 reads entry 1, the margin.
    return offsets[i & 3];
}
// Image position, word wrap and the fixed sizes have only getters among these calls, while the
// stretch flags can also be written.
int32_t StyleImagePosition(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_ImagePosition; }
bool StyleWordWrap(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_WordWrap; }
float StyleFixedWidth(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_FixedWidth; }
float StyleFixedHeight(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_FixedHeight; }
bool StyleGetStretchWidth(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_StretchWidth; }
void StyleSetStretchWidth(OlvexEngine::GUIStyle* s, bool v) { StyleOf(s).m_StretchWidth = v; }
bool StyleGetStretchHeight(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_StretchHeight; }
void StyleSetStretchHeight(OlvexEngine::GUIStyle* s, bool v) { StyleOf(s).m_StretchHeight = v; }
} // namespace

// The functions above have internal linkage, so other code reaches them through the addresses
// registered here. A new call needs its own line, with the key that belongs to its function.
void RegisterGUIStyleRecordInternalCalls()
{
    RegisterInternalCall(gui_calls::StateInit, &StateInit);
    RegisterInternalCall(gui_calls::StateCleanup, &StateCleanup);
    RegisterInternalCall(gui_calls::StateBackground, &StateBackground);
    RegisterInternalCall(gui_calls::StateSetTextColor, &StateSetTextColor);
    RegisterInternalCall(gui_calls::OffsetInit, &OffsetInit);
    RegisterInternalCall(gui_calls::OffsetCleanup, &OffsetCleanup);
    RegisterInternalCall(gui_calls::OffsetGetLeft, &OffsetGetLeft);
    RegisterInternalCall(gui_calls::OffsetSetLeft, &OffsetSetLeft);
    RegisterInternalCall(gui_calls::OffsetGetRight, &OffsetGetRight);
    RegisterInternalCall(gui_calls::OffsetSetRight, &OffsetSetRight);
    RegisterInternalCall(gui_calls::OffsetGetTop, &OffsetGetTop);
    RegisterInternalCall(gui_calls::OffsetSetTop, &OffsetSetTop);
    RegisterInternalCall(gui_calls::OffsetGetBottom, &OffsetGetBottom);
    RegisterInternalCall(gui_calls::OffsetSetBottom, &OffsetSetBottom);
    RegisterInternalCall(gui_calls::OffsetHorizontal, &OffsetHorizontal);
    RegisterInternalCall(gui_calls::OffsetVertical, &OffsetVertical);
    RegisterInternalCall(gui_calls::StyleInit, &StyleInit);
    RegisterInternalCall(gui_calls::StyleCleanup, &StyleCleanup);
    RegisterInternalCall(gui_calls::StyleGetName, &StyleGetName);
    RegisterInternalCall(gui_calls::StyleSetName, &StyleSetName);
    RegisterInternalCall(gui_calls::StyleStatePtr, &StyleStatePtr);
    RegisterInternalCall(gui_calls::StyleOffsetPtr, &StyleOffsetPtr);
    RegisterInternalCall(gui_calls::StyleImagePosition, &StyleImagePosition);
    RegisterInternalCall(gui_calls::StyleWordWrap, &StyleWordWrap);
    RegisterInternalCall(gui_calls::StyleFixedWidth, &StyleFixedWidth);
    RegisterInternalCall(gui_calls::StyleFixedHeight, &StyleFixedHeight);
    RegisterInternalCall(gui_calls::StyleGetStretchWidth, &StyleGetStretchWidth);
    RegisterInternalCall(gui_calls::StyleSetStretchWidth, &StyleSetStretchWidth);
    RegisterInternalCall(gui_calls::StyleGetStretchHeight, &StyleGetStretchHeight);
    RegisterInternalCall(gui_calls::StyleSetStretchHeight, &StyleSetStretchHeight);
}
