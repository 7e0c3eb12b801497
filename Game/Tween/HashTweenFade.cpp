// The colour entry points and the screen-fade overlay: one full-screen GUI texture object that
// scripts fade in and out through the colour families.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenColor.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenTable.h"
#include "Game/Tween/TweenKinds.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
constexpr char kScreenFadeName[] = "HashTween Screen Fade";
constexpr char kNoScreenFade[] = "There is no screen fade: call HashTween.AddScreenFade first.";
// ARGB32, the overlay texture's format.
constexpr int32_t kSolidTextureFormat = 5;

// screenFade keeps its reference after the overlay is destroyed, so a plain null test would not
// do. The static_cast checks no type: callers must pass an engine object or null.
bool IsAlive(rt::Object* object) { return Object::op_Implicit(static_cast<Object*>(object)); }

// Copies the entries into a new table but shares the value objects. Each child needs its own table
// because the colour launchers write into the one they are given.
rt::Ref<Hashtable> CopyTable(Hashtable* table)
{
    rt::Ref<Hashtable> copy = rt::New<Hashtable>();
    for (const auto entry : *table)
        copy->set_Item(entry.Key, entry.Value);
    return copy;
}

using TableForm = void (*)(HashTween::GameObjectRef, rt::Ref<Hashtable>);

// Cleans the table, launches a copy of it on every child (each marked as a child tween, so it
// fires no callbacks; the children recurse into theirs), and defaults the easing to Linear.
rt::Ref<Hashtable> CleanForColor(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& args,
                                 TableForm family)
{
    if (!args)
        rt::ThrowNullReference();
    rt::Ref<Hashtable> clean = HashTween::NormalizeArgs(args);
    Hashtable* table = clean.get();
    // Recursion is on unless the table turns it off. The copies keep that setting, which is how
    // grandchildren are reached.
    if (Read<bool>(table, TweenKeys::kRecurse, true))
    {
        Transform* t = target->get_transform().get();
        const int32_t children = t->get_childCount();
        for (int32_t i = 0; i < children; ++i)
        {
            // Copied before the caller changes anything else. In ColorFrom this matters: children
            // still receive the "from" values and each reads its own prior colour, instead of
            // getting the parent's prior colour as their target.
            rt::Ref<Hashtable> copy = CopyTable(table);
            copy->set_Item(Key(TweenKeys::kChildTween), rt::Ref<rt::Object>(rt::BoxValue(true)));
            family(t->GetChild(i)->get_gameObject(), copy);
        }
    }
    // Filled in after the children have launched; each child applies the same default in its own
    // call.
    if (!Has(table, TweenKeys::kEasing))
        table->set_Item(Key(TweenKeys::kEasing), rt::Ref<rt::Object>(rt::BoxValue(EaseCurve::Linear)));
    return clean;
}

// Overwrites any kind and mode in the table, so every colour family runs as the same kind of tween
// towards a target.
void LaunchRecolor(const HashTween::GameObjectRef& target, Hashtable* table)
{
    table->set_Item(Key(TweenKeys::kKind), Key(TweenKeys::kKindRecolor));
    table->set_Item(Key(TweenKeys::kMode), Key(TweenKeys::kModeToTarget));
    HashTween::AttachTween(target, rt::Ref<Hashtable>(table));
}

void ColorTo(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& args, TableForm family)
{
    rt::Ref<Hashtable> clean = CleanForColor(target, args, family);
    LaunchRecolor(target, clean.get());
}

// The object takes the "from" colour now and the tween carries it back to the colour it had.
void ColorFrom(const HashTween::GameObjectRef& target, const rt::Ref<Hashtable>& args, TableForm family)
{
    rt::Ref<Hashtable> clean = CleanForColor(target, args, family);
    Hashtable* table = clean.get();
    // Chosen once and used for both the read and the write, so the "from" colour goes to the same
    // place the prior colour came from.
    const TweenColor::Source source = TweenColor::SourceOf(target.get());
    // Has to be read before the Write below, which replaces the colour the tween must return to.
    const Color prior = TweenColor::Read(target.get(), source);
    Color from = TweenColor::Target(table, prior);
    // The amount entry wins over the fade entry when both are present. The one used is removed so
    // that the opacity meant for the start is not launched as part of the return.
    if (Has(table, TweenKeys::kAmount))
    {
        from.a = Exact<float>(Get(table, TweenKeys::kAmount));
        table->Remove(Key(TweenKeys::kAmount));
    }
    else if (Has(table, TweenKeys::kFade))
    {
        from.a = Exact<float>(Get(table, TweenKeys::kFade));
        table->Remove(Key(TweenKeys::kFade));
    }
    TweenColor::Write(target.get(), source, from);
    // Any tint the caller gave has served as the start colour and is now replaced by the goal. An
    // object at alpha 1 with amount 0 becomes invisible at once and tweens back to 1.
    table->set_Item(Key(TweenKeys::kTint), rt::Ref<rt::Object>(rt::BoxValue(prior)));
    LaunchRecolor(target, table);
}

// A missing overlay is logged and reported as false, so the fade calls do nothing instead of
// failing on a null object.
bool ScreenFadeAlive()
{
    if (IsAlive(HashTween::screenFade.get()))
        return true;
    TweenKinds::LogError(kNoScreenFade);
    return false;
}
} // namespace

// A family's table form (`launch`: to or from) and its convenience form (value under `key`).
#define OLX_COLOR_FAMILY(Name, launch, ValueType, key)                                                                 \
    void HashTween::Name(GameObjectRef target, rt::Ref<Hashtable> args)                                                \
    {                                                                                                                  \
        launch(target, args, &HashTween::Name);                                                                        \
    }                                                                                                                  \
    void HashTween::Name(GameObjectRef target, ValueType value, float seconds)                                         \
    {                                                                                                                  \
        Name(target, ValueAndDuration(key, value, seconds));                                                           \
    }
// Each Name has two overloads, and the TableForm parameter makes &HashTween::Name resolve to the
// table form. Children therefore re-enter the same family: a "from" call launches "from" tweens
// below it.
OLX_COLOR_FAMILY(TweenColorTo, ColorTo, Color, TweenKeys::kTint)
OLX_COLOR_FAMILY(TweenColorFrom, ColorFrom, Color, TweenKeys::kTint)
OLX_COLOR_FAMILY(TweenOpacityTo, ColorTo, float, TweenKeys::kFade)
OLX_COLOR_FAMILY(TweenOpacityFrom, ColorFrom, float, TweenKeys::kFade)
#undef OLX_COLOR_FAMILY

HashTween::GameObjectRef HashTween::AddScreenFade(rt::Ref<Texture2D> texture, int32_t depth)
{
    // There is one overlay at a time. A second call changes nothing and returns a null reference,
    // so callers must not assume they get the existing object.
    if (IsAlive(screenFade.get()))
        return GameObjectRef();
    GameObjectRef overlay = GameObject::New(rt::Ref<rt::String>(rt::NewStringUtf8(kScreenFadeName)));
    screenFade = overlay;
    // The depth travels in z, the one component that SetScreenFadeDepth rewrites later.
    overlay->get_transform()->set_position(Vector3{0.5f, 0.5f, static_cast<float>(depth)});
    rt::Ref<GUITexture> element = overlay->AddComponent<GUITexture>();
    element->set_texture(rt::Ref<Texture>(texture.get()));
    // Alpha starts at 0, so adding the overlay shows nothing until a fade raises it.
    element->set_color(Color{0.5f, 0.5f, 0.5f, 0.0f});
    return overlay;
}

HashTween::GameObjectRef HashTween::AddScreenFade(rt::Ref<Texture2D> texture)
{
    return AddScreenFade(texture, HashTweenDefaults::fadeDepth);
}

HashTween::GameObjectRef HashTween::AddScreenFade()
{
    // The same check is made in the form called below, but doing it here first avoids building a
    // full-screen texture that would be thrown away.
    if (IsAlive(screenFade.get()))
        return GameObjectRef();
    return AddScreenFade(MakeSolidTexture(Color::Black()), HashTweenDefaults::fadeDepth);
}

void HashTween::SetScreenFadeDepth(int32_t depth)
{
    if (!IsAlive(screenFade.get()))
        return;
    rt::Ref<Transform> t = screenFade->get_transform();
    const Vector3 position = t->get_position();
    t->set_position(Vector3{position.x, position.y, static_cast<float>(depth)});
}

// Without a live overlay this does nothing and logs nothing, unlike the fade calls.
void HashTween::SwapScreenFadeTexture(rt::Ref<Texture2D> texture)
{
    if (IsAlive(screenFade.get()))
        screenFade->GetComponent<GUITexture>()->set_texture(rt::Ref<Texture>(texture.get()));
}

// screenFade is not reset, so later calls rely on IsAlive to notice that the overlay is gone.
void HashTween::RemoveScreenFade()
{
    if (IsAlive(screenFade.get()))
        Object::Destroy(rt::Ref<Object>(screenFade.get()));
}

rt::Ref<Texture2D> HashTween::MakeSolidTexture(Color color)
{
    const int32_t width = Screen::get_width(), height = Screen::get_height();
    rt::Ref<Texture2D> texture = rt::New<Texture2D>(width, height, kSolidTextureFormat, false);
    // One entry per screen pixel at the size read just now: 1920 by 1080 needs 2,073,600 of them.
    // A later change of resolution does not resize the texture.
    rt::Ref<rt::Array<Color>> pixels = rt::NewArray<Color>(width * height);
    for (int32_t i = 0; i < width * height; ++i)
        (*pixels)[i] = color;
    texture->SetPixels(pixels);
    // SetPixels changes only the CPU-side copy; Apply uploads it for drawing.
    texture->Apply();
    return texture;
}

void HashTween::ScreenFadeTo(rt::Ref<Hashtable> args)
{
    if (ScreenFadeAlive())
        TweenColorTo(screenFade, args);
}
// The opacity goes under the amount key, not the fade key that TweenOpacityTo uses. The overlay is
// checked before the table is built and again in the table form.
void HashTween::ScreenFadeTo(float opacity, float seconds)
{
    if (ScreenFadeAlive())
        ScreenFadeTo(ValueAndDuration(TweenKeys::kAmount, opacity, seconds));
}
void HashTween::ScreenFadeFrom(rt::Ref<Hashtable> args)
{
    if (ScreenFadeAlive())
        TweenColorFrom(screenFade, args);
}
// ColorFrom takes the amount as the starting alpha. On a fresh overlay at alpha 0, an opacity of 1
// over 2 seconds covers the screen at once and then clears it.
void HashTween::ScreenFadeFrom(float opacity, float seconds)
{
    if (ScreenFadeAlive())
        ScreenFadeFrom(ValueAndDuration(TweenKeys::kAmount, opacity, seconds));
}
