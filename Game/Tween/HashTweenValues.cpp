// The kinds whose target is not the transform: a plain value handed to the step message
// (`numeric`), the colour of the object's colour source (`recolor`), an audio source's volume and
// pitch (`sound`) and a clip played once (`playOnce`); and the colour sources themselves.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenColor.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenKinds.h"
#include "Game/Tween/TweenTable.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"

#include <cmath>

using namespace OlvexEngine;
using namespace TweenTable;
using namespace TweenKinds;

// ---- colour sources ----

namespace
{
// Supplies the non-transform tween kinds as pairs: a Prepare method turns the argument table into
// start and end values, and the matching Apply method eases between them at the current
// `progress`. Apply relies on the array or audio source its Prepare stored on the tween, so
// Prepare has to run first. Targets come in groups of three slots: start, end and current. When
// `progress` is exactly 1, the end slot is shown instead of the eased one. Colour access goes
// through a source found by probing the object's components.
bool IsAlive(rt::Object* object)
{
    return Object::op_Implicit(static_cast<Object*>(object));
}
} // namespace

// The order of the tests decides: an object with both a renderer and a light yields Renderer, so
// its light is neither read nor written.
TweenColor::Source TweenColor::SourceOf(GameObject* go)
{
    if (IsAlive(go->GetComponent<GUITexture>().get()))
        return Source::GUITexture;
    if (IsAlive(go->GetComponent<GUIText>().get()))
        return Source::GUIText;
    if (IsAlive(go->GetComponent<Renderer>().get()))
        return Source::Renderer;
    if (IsAlive(go->GetComponent<Light>().get()))
        return Source::Light;
    return Source::None;
}

// Expects a source that SourceOf has just given for the same object, because the component is used
// without a further test.
Color TweenColor::Read(GameObject* go, Source source)
{
    switch (source)
    {
    case Source::GUITexture:
        return go->GetComponent<GUITexture>()->get_color();
    case Source::GUIText:
        return go->GetComponent<GUIText>()->get_material()->get_color();
    case Source::Renderer:
        return go->GetComponent<Renderer>()->get_material()->get_color();
    case Source::Light:
        return go->GetComponent<Light>()->get_color();
    case Source::None:
        break;
    }
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

void TweenColor::Write(GameObject* go, Source source, Color color)
{
    switch (source)
    {
    case Source::GUITexture:
        go->GetComponent<GUITexture>()->set_color(color);
        break;
    case Source::GUIText:
        go->GetComponent<GUIText>()->get_material()->set_color(color);
        break;
    case Source::Renderer:
        go->GetComponent<Renderer>()->get_material()->set_color(color);
        break;
    case Source::Light:
        go->GetComponent<Light>()->set_color(color);
        break;
    case Source::None:
        break;
    }
}

// `start` is a copy, so the caller's colour stays as it was. From (0.2, 0.4, 0.6, 1) a table with
// only `red` = 1 gives (1, 0.4, 0.6, 1); with `tint` present the channel keys are not looked at.
Color TweenColor::Target(Hashtable* table, Color start)
{
    if (Has(table, TweenKeys::kTint))
        return Exact<Color>(Get(table, TweenKeys::kTint));
    // The qualification is needed: inside this namespace a plain Read would find TweenColor::Read,
    // which hides the table reader.
    start.r = TweenTable::Read<float>(table, TweenKeys::kRed, start.r);
    start.g = TweenTable::Read<float>(table, TweenKeys::kGreen, start.g);
    start.b = TweenTable::Read<float>(table, TweenKeys::kBlue, start.b);
    start.a = TweenTable::Read<float>(table, TweenKeys::kOpacity, start.a);
    return start;
}

// ---- numeric ----

namespace
{
// The value handed to the step message: the current one, and exactly the end at the end.
template <class V>
void HandOn(HashTween* tween, const V* targets)
{
    const V& shown = tween->progress == 1.0f ? targets[1] : targets[2];
    // Replaces whatever the table held under this key, so a step argument given by the caller does
    // not outlast the first step.
    tween->arguments->set_Item(Key(TweenKeys::kOnStepArgument), Boxed(shown));
}

// Both keys are required. A missing one reads as null and raises NullReferenceException; a box of
// another type raises InvalidCastException, as nothing is converted here.
template <class V>
rt::Ref<rt::Array<V>> StartAndEnd(HashTween* tween)
{
    Hashtable* table = tween->arguments.get();
    rt::Ref<rt::Array<V>> targets = NewTargets<V>(3);
    (*targets)[0] = Exact<V>(Get(table, TweenKeys::kStartValue));
    (*targets)[1] = Exact<V>(Get(table, TweenKeys::kEndValue));
    return targets;
}

Color EasedColor(HashTween* tween, Color a, Color b)
{
    return {Eased(tween, a.r, b.r), Eased(tween, a.g, b.g), Eased(tween, a.b, b.b), Eased(tween, a.a, b.a)};
}
} // namespace

void HashTween::PrepareNumericFloat()
{
    scalarTargets = StartAndEnd<float>(this);
    const float* v = scalarTargets->Items();
    // The absolute value keeps a downward run valid: from 10 to 4 the distance is 6, so a pace of
    // 2 gives 3 seconds rather than a negative duration.
    ApplyPace(this, std::fabs(v[1] - v[0]));
}

void HashTween::ApplyNumericFloat()
{
    float* v = scalarTargets->Items();
    v[2] = Eased(this, v[0], v[1]);
    HandOn(this, v);
}

void HashTween::PrepareNumericVector2()
{
    planarTargets = StartAndEnd<Vector2>(this);
    const Vector2* v = planarTargets->Items();
    // The points are lifted to z = 0 to borrow the 3D distance: (0, 0) to (3, 4) measures 5.
    ApplyPace(this, Vector3::Distance(Vector3(v[0].x, v[0].y, 0.0f), Vector3(v[1].x, v[1].y, 0.0f)));
}

void HashTween::ApplyNumericVector2()
{
    Vector2* v = planarTargets->Items();
    v[2] = Vector2(Eased(this, v[0].x, v[1].x), Eased(this, v[0].y, v[1].y));
    HandOn(this, v);
}

void HashTween::PrepareNumericVector3()
{
    vectorTargets = StartAndEnd<Vector3>(this);
    const Vector3* v = vectorTargets->Items();
    ApplyPace(this, Vector3::Distance(v[0], v[1]));
}

void HashTween::ApplyNumericVector3()
{
    Vector3* v = vectorTargets->Items();
    v[2] = Eased(this, v[0], v[1]);
    HandOn(this, v);
}

void HashTween::PrepareNumericColor()
{
    // No ApplyPace follows, so `pace` leaves the duration of a colour tween alone; the same holds
    // for rectangles.
    colorTargets = StartAndEnd<Color>(this);
}

void HashTween::ApplyNumericColor()
{
    Color* v = colorTargets->Items();
    v[2] = EasedColor(this, v[0], v[1]);
    HandOn(this, v);
}

void HashTween::PrepareNumericRect()
{
    rectTargets = StartAndEnd<Rect>(this);
}

void HashTween::ApplyNumericRect()
{
    Rect* v = rectTargets->Items();
    // Position and size ease separately, so the rectangle can move and grow in one run.
    v[2].set_x(Eased(this, v[0].get_x(), v[1].get_x()));
    v[2].set_y(Eased(this, v[0].get_y(), v[1].get_y()));
    v[2].set_width(Eased(this, v[0].get_width(), v[1].get_width()));
    v[2].set_height(Eased(this, v[0].get_height(), v[1].get_height()));
    HandOn(this, v);
}

// ---- recolor ----

namespace
{
// Makes a new managed string on each call, which is why callers fetch it once before looping over
// rows.
rt::Ref<rt::String> PropertyOf(HashTween* tween)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(TweenColor::PropertyName(tween->colorProperty)));
}
} // namespace

// One row per coloured thing: each material of a renderer tweens from its own colour.
void HashTween::PrepareRecolor()
{
    Hashtable* table = arguments.get();
    rt::Ref<GameObject> go = get_gameObject();
    const TweenColor::Source source = TweenColor::SourceOf(go.get());
    rt::Ref<rt::Array<rt::Ref<Material>>> materials;
    // Anything but a renderer gets one row, even an object without a source, which then starts
    // from transparent black.
    int32_t rows = 1;
    if (source == TweenColor::Source::Renderer)
    {
        materials = go->GetComponent<Renderer>()->get_materials();
        rows = materials->Length();
    }
    // Row n occupies slots 3n to 3n + 2, so the second material uses 3, 4 and 5. A renderer
    // without materials gives an empty array.
    colorTargets = NewTargets<Color>(rows * 3);
    Color* c = colorTargets->Items();
    const rt::Ref<rt::String> property = PropertyOf(this);
    for (int32_t row = 0; row < rows; ++row)
    {
        Color* v = c + row * 3;
        v[0] = source == TweenColor::Source::Renderer ? (*materials)[row]->GetColor(property)
                                                      : TweenColor::Read(go.get(), source);
        // Comes before the fade keys, which then overwrite only the alpha: `opacity` 0.8 with
        // `fade` 0.2 ends at 0.2.
        v[1] = TweenColor::Target(table, v[0]);
        // The screen fades pass their opacity under `amount`; it beats `fade`.
        if (Has(table, TweenKeys::kAmount))
            v[1].a = Exact<float>(Get(table, TweenKeys::kAmount));
        else if (Has(table, TweenKeys::kFade))
            v[1].a = Exact<float>(Get(table, TweenKeys::kFade));
    }
}

// An object without a colour source eases its targets and writes nothing.
void HashTween::ApplyRecolor()
{
    Color* c = colorTargets->Items();
    // The row count is the one fixed at preparation, so materials added to the renderer since then
    // are left alone.
    const int32_t rows = colorTargets->Length() / 3;
    for (int32_t row = 0; row < rows; ++row)
        c[row * 3 + 2] = EasedColor(this, c[row * 3], c[row * 3 + 1]);
    const int32_t shown = progress == 1.0f ? 1 : 2;
    rt::Ref<GameObject> go = get_gameObject();
    const TweenColor::Source source = TweenColor::SourceOf(go.get());
    if (source != TweenColor::Source::Renderer)
    {
        // The source is probed anew each step, so it may differ from the prepared one. Rows from a
        // renderer without materials number zero, and reading a slot would then run past the
        // array.
        if (rows > 0)
            TweenColor::Write(go.get(), source, c[shown]);
        return;
    }
    // The material list is fetched again for each row: a list grown shorter raises an index error.
    const rt::Ref<rt::String> property = PropertyOf(this);
    for (int32_t row = 0; row < rows; ++row)
        (*go->GetComponent<Renderer>()->get_materials())[row]->SetColor(property, c[row * 3 + shown]);
}

// ---- sound ----

rt::Ref<AudioSource> TweenKinds::SoundSourceFor(GameObject* go, Hashtable* table)
{
    if (Has(table, TweenKeys::kSoundSource))
        return rt::Ref<AudioSource>(ExactObject<AudioSource>(Get(table, TweenKeys::kSoundSource)));
    rt::Ref<AudioSource> own = go->GetComponent<AudioSource>();
    // A source that fails the live test becomes a null reference, so callers can use a plain
    // reference test.
    return IsAlive(own.get()) ? own : rt::Ref<AudioSource>();
}

void HashTween::PrepareSound()
{
    Hashtable* table = arguments.get();
    planarTargets = NewTargets<Vector2>(3);
    boundSource = SoundSourceFor(get_gameObject().get(), table);
    if (!boundSource)
    {
        LogError("Tween sound needs an audio source; the tween stops.");
        Retire();
        // Must leave here, since the lines below read through the source.
        return;
    }
    Vector2* v = planarTargets->Items();
    // x carries the volume and y the pitch. Starting the end at the current values keeps an
    // unnamed one still: volume 0.8 and pitch 1 with `loudness` 0.2 runs from (0.8, 1) to (0.2,
    // 1).
    v[0] = v[1] = Vector2(boundSource->get_volume(), boundSource->get_pitch());
    v[1].x = Read<float>(table, TweenKeys::kLoudness, v[1].x);
    v[1].y = Read<float>(table, TweenKeys::kPlaybackRate, v[1].y);
}

void HashTween::ApplySound()
{
    Vector2* v = planarTargets->Items();
    v[2] = Vector2(Eased(this, v[0].x, v[1].x), Eased(this, v[0].y, v[1].y));
    const Vector2& shown = progress == 1.0f ? v[1] : v[2];
    boundSource->set_volume(shown.x);
    boundSource->set_pitch(shown.y);
}

// ---- playOnce ----

// The clip is played when the run begins; the tween lasts the clip at its pitch (a pitch of 0
// never ends).
void HashTween::PreparePlayOnce()
{
    Hashtable* table = arguments.get();
    rt::Ref<GameObject> go = get_gameObject();
    boundSource = SoundSourceFor(go.get(), table);
    if (!boundSource)
    {
        // The added source stays on the object; nothing here removes it after the run.
        boundSource = go->AddComponent<AudioSource>();
        boundSource->set_playOnAwake(false);
    }
    rt::Ref<AudioClip> clip;
    if (Has(table, TweenKeys::kSoundClip))
        clip = rt::Ref<AudioClip>(ExactObject<AudioClip>(Get(table, TweenKeys::kSoundClip)));
    boundSource->set_clip(clip);
    if (Has(table, TweenKeys::kPlaybackRate))
        boundSource->set_pitch(Exact<float>(Get(table, TweenKeys::kPlaybackRate)));
    if (Has(table, TweenKeys::kLoudness))
        boundSource->set_volume(Exact<float>(Get(table, TweenKeys::kLoudness)));
    // Overrides any duration set earlier, and must follow the pitch assignment above: a 3 second
    // clip at pitch 1.5 lasts 2 seconds.
    duration = boundSource->get_clip()->get_length() / boundSource->get_pitch();
}

// Empty because no value is eased: the tween only measures out the clip's time.
void HashTween::ApplyPlayOnce()
{
}
