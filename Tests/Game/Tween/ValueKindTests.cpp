// The value and colour kinds on engine game objects: the values a `numeric` tween hands to its step
// message, the colour a `recolor` tween reads and writes on a light or a renderer's materials, the
// colour entry points' children copies, and the colour step.
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Collector.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/MeshRendererApi.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <string>
#include <vector>

namespace tween_test
{
// Receives the step and end messages of value and colour tweens.
class ValueProbe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ValueProbe, OlvexEngine::ScriptBehaviour)
public:
    using Heard = sys::List<rt::Ref<rt::Object>>;
    // Takes the value boxed, so one method can hear floats, vectors, colours and rects alike; the
    // tests check the type afterwards.
    void Stepped(rt::Ref<rt::Object> value) { Values()->Add(value); }
    void Ended() { ++Ends(); }
    // A managed list in a registered static, so the collector sees the boxes.
    static Heard* Values()
    {
        static rt::Static<rt::Ref<Heard>> values;
        if (!values.get())
            values.get() = rt::New<Heard>();
        return values.get().get();
    }
    // One counter for all probes, so a test with several probes reads the total number of end
    // messages, whichever object sent them.
    static int& Ends()
    {
        static int ends = 0;
        return ends;
    }
};
} // namespace tween_test

OLX_REGISTER(tween_test::ValueProbe, "", "Assembly - Game.dll")
{
    // Tweens name their callbacks as text, so these names must match the strings the tests pass
    // for onStep and onEnd.
    c.method("Stepped", &tween_test::ValueProbe::Stepped);
    c.method("Ended", &tween_test::ValueProbe::Ended);
}

namespace tween_test
{
namespace
{
// Lights and renderers must be known before the test programme's engine starts.
const bool s_ValueKindClassesPublished = (PublishRenderingClasses(), PublishLightingClasses(), true);

class ValueKinds : public TweenWorld
{
protected:
    void SetUp() override
    {
        (void)s_ValueKindClassesPublished;
        TweenWorld::SetUp();
        RegisterLightInternalCalls();
        RegisterMaterialInternalCalls();
        RegisterMeshInternalCalls();
        // The probe's list and counter are static and outlive the fixture; without this reset a
        // test would count messages left by the one before it.
        ValueProbe::Values()->Clear();
        ValueProbe::Ends() = 0;
    }
    void TearDown() override
    {
        ValueProbe::Values()->Clear();
        // The shader goes while m_Device is still the current device; only then are the global
        // device and program builder unset, since m_Device is a member and ends with the fixture.
        for (::Object* native : m_Natives)
            DestroyObjectNow(native);
        SetGlslProgramBuilder(nullptr);
        SetCurrentGfxDevice(nullptr);
        // Undoes the apiLevel that Painted sets in the global caps, so later tests don't inherit
        // it.
        ResetGraphicsCaps();
        TweenWorld::TearDown();
    }
    rt::Ref<OlvexEngine::Light> Lamp(const GO& go, Color color)
    {
        rt::Ref<OlvexEngine::Light> light = go->AddComponent<OlvexEngine::Light>();
        light->set_color(color);
        return light;
    }
    // A renderer whose materials start at the given colours (a shader that declares the main
    // colour holds them).
    rt::Ref<OlvexEngine::Renderer> Painted(const GO& go, std::initializer_list<Color> colors)
    {
        // The shader is parsed on the first call only and shared by later calls in the same test.
        if (m_Shader == nullptr)
        {
            m_Shader = NewEngineObject<::Shader>(0, kMemBaseObject);
            m_Natives.push_back(m_Shader);
            // Parsing builds the pass's programs on the current device.
            SetCurrentGfxDevice(&m_Device);
            // The builder and the API level, like the device, are global state that has to be in
            // place before the parse below asks for programs.
            SetGlslProgramBuilder(&NoProgram);
            GetGraphicsCaps().gles.apiLevel = 1;
            EXPECT_TRUE(m_Shader->SetSourceAndParse(
                "Shader \"Tests/Paint\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { Pass {"
                " Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
                " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }"));
        }
        rt::Ref<OlvexEngine::Shader> shader(rt::Cast<OlvexEngine::Shader>(ManagedWrapperOf(m_Shader)));
        rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>> materials =
            rt::NewArray<rt::Ref<OlvexEngine::Material>>(int32_t(colors.size()));
        int32_t i = 0;
        for (const Color& color : colors)
        {
            // A new material for each colour, so slots that share the shader still hold separate
            // colours. Slot i gets the i-th colour of the list.
            rt::Ref<OlvexEngine::Material> material = OlvexEngine::Material::New(shader);
            material->set_color(color);
            (*materials)[i++] = material;
        }
        rt::Ref<OlvexEngine::Renderer> renderer(go->AddComponent<OlvexEngine::MeshRenderer>().get());
        renderer->set_sharedMaterials(materials);
        return renderer;
    }
    static std::vector<float> Floats()
    {
        std::vector<float> floats;
        for (int32_t i = 0; i < ValueProbe::Values()->get_Count(); ++i)
        {
            // A null or a box of another type becomes -999 instead of being unboxed as a float.
            // The list keeps its length, and the comparison in the test then fails at the index
            // concerned.
            rt::Object* value = ValueProbe::Values()->get_Item(i).get();
            floats.push_back(value != nullptr && value->klass_ == rt::ClassOf<float>() ? rt::Unbox<float>(value) : -999.0f);
        }
        return floats;
    }

    // Stands in for the GLSL builder: it ignores the source and returns a program whose apply does
    // nothing, so the stub shader text never has to compile. The caller receives a newly allocated
    // object.
    static GpuProgram* NoProgram(const char*, GpuProgramCreationRecord&)
    {
        struct Program : GpuProgram
        {
            void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
        };
        return new Program();
    }

    RecordingGfxDevice m_Device{kGfxRendererOpenGLES20, true};
    ::Shader* m_Shader = nullptr;
    // Raw native objects that nothing else in the fixture releases; whatever is added here is
    // destroyed in TearDown.
    std::vector<::Object*> m_Natives;
};

// Compares channel by channel, so a failure shows which channel is off; the text says which object
// or moment was being checked.
void ExpectColor(Color actual, Color expected, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

TEST_F(ValueKinds, ANumericFloatHandsEachStepsValueAndTheEndOnceMore)
{
    GO card = MakeObject("card");
    AddScript<ValueProbe>(card);
    HashTween::TweenValue(card, Args({S("onStep"), S("Stepped"), S("startValue"), B(0.0f), S("endValue"), B(10.0f),
                                      S("duration"), B(1.0f), S("onEnd"), S("Ended")}));
    rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
    ASSERT_TRUE(tween);
    EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::Linear)) << "a value eases linearly unless told otherwise";
    EXPECT_EQ(rt::StringToUtf8(tween->mode.get()), TweenKeys::kModeAsFloat);
    // Four frames more than the 32 steps need, so a surplus message after the end would show up in
    // the size check below.
    Frames(36);
    const std::vector<float> values = Floats();
    // 32 steps of 1/32 s from progress 0, then the completion hands the end once more.
    ASSERT_EQ(values.size(), 33u);
    // Exact comparisons work here because 1/32 is a binary fraction: the summed progress has no
    // rounding error. Value 16 is 10 * 16/32 = 5, and value 31 is 10 * 31/32 = 9.6875.
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[16], 5.0f) << "progress 0.5";
    EXPECT_EQ(values[31], 10.0f * 31.0f / 32.0f);
    EXPECT_EQ(values[32], 10.0f) << "exactly the end, after the last frame";
    EXPECT_EQ(ValueProbe::Ends(), 1);
    EXPECT_EQ(Count(card), 0);
}

TEST_F(ValueKinds, EachValueTypeChoosesItsMethodAndEndsOnItsEndValue)
{
    struct Case
    {
        const char* mode;
        rt::Ref<rt::Object> start, end;
    };
    // Start and end differ in every component of each pair. The Vector2 pair, for instance, passes
    // through (2, 0) at half-way, which equals neither end.
    const Case cases[] = {
        {TweenKeys::kModeAsVector2, B(Vector2(0, 2)), B(Vector2(4, -2))},
        {TweenKeys::kModeAsVector3, B(Vector3(0, 2, 1)), B(Vector3(4, -2, 3))},
        {TweenKeys::kModeAsColor, B(Color(0, 0.5f, 1, 1)), B(Color(1, 0.25f, 0, 0))},
        {TweenKeys::kModeAsRect, B(Rect(0, 0, 10, 20)), B(Rect(5, -5, 30, 40))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // All cases share the static list, so it is emptied before each one; the count of 33 and
        // the indices below assume it starts empty.
        ValueProbe::Values()->Clear();
        GO card = MakeObject("card");
        AddScript<ValueProbe>(card);
        // No duration is passed, so hearing 32 steps plus the final value also checks that the
        // default is one second.
        HashTween::TweenValue(card, Args({S("onStep"), S("Stepped"), S("startValue"), c.start, S("endValue"), c.end}));
        rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
        ASSERT_TRUE(tween);
        EXPECT_EQ(rt::StringToUtf8(tween->mode.get()), c.mode);
        Frames(36);
        ValueProbe::Heard* heard = ValueProbe::Values();
        ASSERT_EQ(heard->get_Count(), 33);
        // Equals on the boxes compares type and contents, which lets one check serve all four
        // value types without unboxing.
        EXPECT_TRUE(heard->get_Item(0)->Equals(c.start.get()));
        EXPECT_TRUE(heard->get_Item(32)->Equals(c.end.get()));
        EXPECT_FALSE(heard->get_Item(16)->Equals(c.start.get()) || heard->get_Item(16)->Equals(c.end.get()))
            << "half-way is neither end";
    }
}

// A refused launch must leave three traces in agreement: one log entry, no component on the object
// and no entry in the registry. A missing onStep and a missing endValue share one message; an
// unsupported value type has its own.
TEST_F(ValueKinds, AValueWithoutItsKeysOrOfAnotherTypeLaunchesNothing)
{
    struct Case
    {
        const char* what;
        rt::Ref<Hashtable> args;
        const char* logged;
    };
    const Case cases[] = {
        {"no onStep", Args({S("startValue"), B(0.0f), S("endValue"), B(1.0f)}), "needs onStep"},
        {"no endValue", Args({S("onStep"), S("Stepped"), S("startValue"), B(0.0f)}), "needs onStep"},
        {"a text", Args({S("onStep"), S("Stepped"), S("startValue"), S("zero"), S("endValue"), S("one")}), "takes a float"},
    };
    for (const Case& c : cases)
    {
        // A new log for each case, because the first two cases expect the same text and a shared
        // log would count it twice.
        EntryLog log;
        GO card = MakeObject("card");
        HashTween::TweenValue(card, c.args);
        EXPECT_EQ(log.Count(c.logged), 1) << c.what;
        EXPECT_EQ(Count(card), 0) << c.what;
        EXPECT_EQ(HashTween::CountTweens(), 0) << c.what;
    }
}

TEST_F(ValueKinds, TheEndColourTakesTintOrChannelsThenAmountOrFadeAsAlpha)
{
    // Four different channel values, so a channel that is swapped or wrongly overwritten can't
    // match by chance.
    const Color start(0.2f, 0.4f, 0.6f, 0.8f);
    struct Case
    {
        const char* what;
        rt::Ref<Hashtable> args;
        Color end;
    };
    // Each case gives only the keys under test; a channel that no key sets must end where it
    // started. In the last case tint is fully zero, so a green of 1 would be visible if the
    // channels won.
    const Case cases[] = {
        {"tint with fade: the colour of tint, the alpha of fade",
         Args({S("tint"), B(Color(1, 0, 0, 1)), S("fade"), B(0.25f)}), Color(1, 0, 0, 0.25f)},
        {"amount beats fade", Args({S("fade"), B(0.25f), S("amount"), B(0.5f)}), Color(0.2f, 0.4f, 0.6f, 0.5f)},
        {"red alone keeps the other channels", Args({S("red"), B(1.0f)}), Color(1, 0.4f, 0.6f, 0.8f)},
        {"tint beats the channels", Args({S("tint"), B(Color(0, 0, 0, 0)), S("green"), B(1.0f)}), Color(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        GO lamp = MakeObject("lamp");
        rt::Ref<OlvexEngine::Light> light = Lamp(lamp, start);
        // Half the time is half the distance only on a linear curve, so the easing is set
        // explicitly for the half-way check.
        c.args->set_Item(S("easing"), B(EaseCurve::Linear));
        Launch(lamp, c.args, TweenKeys::kKindRecolor, TweenKeys::kModeToTarget);
        // The first step runs at progress 0, so the 17th is at 16/32. In the first case red is
        // then (0.2 + 1) / 2 = 0.6 and alpha (0.8 + 0.25) / 2 = 0.525.
        Frames(17);
        const Color half = light->get_color();
        ExpectColor(half, Color((start.r + c.end.r) / 2, (start.g + c.end.g) / 2, (start.b + c.end.b) / 2,
                                (start.a + c.end.a) / 2),
                    std::string(c.what) + ", half-way", 1e-4f);
        // Brings the total to 37 frames, past the end of the tween, so the exact end colour and
        // the removal of the component can be checked.
        Frames(20);
        ExpectColor(light->get_color(), c.end, c.what);
        EXPECT_EQ(Count(lamp), 0) << c.what;
    }
}

// The third material starts at alpha 0.5 while the others start at 1. Half-way it must be at 0.25;
// a tween that took one material's start for all would give 0.5 there. Red, green and blue must
// not move at all.
TEST_F(ValueKinds, EachMaterialOfARendererTweensFromItsOwnColour)
{
    GO card = MakeObject("card");
    rt::Ref<OlvexEngine::Renderer> renderer =
        Painted(card, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 0.5f)});
    // Checks the fixture before the tween starts, so a later mismatch can't come from materials
    // that never held their colours.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>> before = renderer->get_materials();
    ASSERT_EQ(before->Length(), 3);
    ExpectColor((*before)[2]->get_color(), Color(0, 0, 1, 0.5f), "the fixture's third material");
    HashTween::TweenOpacityTo(card, Args({S("fade"), B(0.0f), S("duration"), B(1.0f)}));
    Frames(17);
    // Fetched again after the frames, so the checks read the materials the renderer holds now and
    // not the array taken before the launch.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>> materials = renderer->get_materials();
    ExpectColor((*materials)[0]->get_color(), Color(1, 0, 0, 0.5f), "first, half-way");
    ExpectColor((*materials)[1]->get_color(), Color(0, 1, 0, 0.5f), "second, half-way");
    ExpectColor((*materials)[2]->get_color(), Color(0, 0, 1, 0.25f), "third, half-way");
    Frames(20);
    materials = renderer->get_materials();
    ExpectColor((*materials)[0]->get_color(), Color(1, 0, 0, 0), "first");
    ExpectColor((*materials)[1]->get_color(), Color(0, 1, 0, 0), "second");
    ExpectColor((*materials)[2]->get_color(), Color(0, 0, 1, 0), "third");
}

// The object has neither light nor renderer. The tween must still last its time, send its end
// message and remove itself, without logging anything on the way.
TEST_F(ValueKinds, ARecolourOfAnObjectWithoutColourRunsOutQuietly)
{
    EntryLog log;
    GO bare = MakeObject("bare");
    AddScript<ValueProbe>(bare);
    HashTween::TweenColorTo(bare, Args({S("tint"), B(Color(1, 1, 1, 1)), S("onEnd"), S("Ended")}));
    Frames(40);
    EXPECT_EQ(ValueProbe::Ends(), 1) << "it ran to its end";
    EXPECT_EQ(Count(bare), 0);
    // The conditional keeps the failure text from indexing an empty log.
    EXPECT_EQ(log.entries.size(), 0u) << (log.entries.empty() ? "" : log.entries[0].message);
}

TEST_F(ValueKinds, AColourTweenOnAParentRunsOnEveryChildAndCallsBackOnlyFromTheParent)
{
    GO parent = MakeObject("parent");
    GO a = MakeChild("a", parent);
    GO b = MakeChild("b", parent);
    // The children get probes too: without one, a callback sent to a child would go unheard and
    // the count of one end message would prove nothing.
    for (const GO& go : {parent, a, b})
    {
        Lamp(go, Color(1, 1, 1, 1));
        AddScript<ValueProbe>(go);
    }
    HashTween::TweenColorTo(parent, Args({S("tint"), B(Color(0, 0, 0, 1)), S("onEnd"), S("Ended")}));
    // One tween on the parent and one copy on each of the two children.
    EXPECT_EQ(HashTween::CountTweens(), 3);
    Frames(40);
    for (const GO& go : {parent, a, b})
        ExpectColor(go->GetComponent<OlvexEngine::Light>()->get_color(), Color(0, 0, 0, 1), rt::StringToUtf8(go->get_name().get()));
    EXPECT_EQ(ValueProbe::Ends(), 1) << "the children's copies fire no callbacks";

    // All three lights are black by now, so a tween to white on the parent alone leaves a visible
    // difference between parent and child.
    HashTween::TweenColorTo(parent, Args({S("tint"), B(Color(1, 1, 1, 1)), S("recurse"), B(false)}));
    EXPECT_EQ(HashTween::CountTweens(), 1);
    Frames(40);
    ExpectColor(parent->GetComponent<OlvexEngine::Light>()->get_color(), Color(1, 1, 1, 1), "parent");
    ExpectColor(a->GetComponent<OlvexEngine::Light>()->get_color(), Color(0, 0, 0, 1), "child left alone");
}

TEST_F(ValueKinds, TheColourStepTakesTintOverChannelsAndStepsTheWholeSubtree)
{
    GO parent = MakeObject("parent");
    GO child = MakeChild("child", parent);
    GO grandchild = MakeChild("grandchild", child);
    // The middle object has no light, so the step has to pass through it to reach the grandchild.
    for (const GO& go : {parent, grandchild})
        Lamp(go, Color(0, 0, 0, 1));
    // One step of 1/32 s with the default smoothing of 0.05 s covers this share of the distance.
    const float x = 2.0f * float(kStep) / 0.05f;
    // With a step of 1/32 s, x is 2 * 0.03125 / 0.05 = 1.25. The denominator comes to about 3.459,
    // and the share to 1 - 2.25 / 3.459, about 0.3495.
    const float share = 1.0f - (1.0f + x) / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Red is asked for as 0, which is where it starts. If the channels won over tint, red would
    // stay at 0 and not move by the share.
    HashTween::StepColor(parent, Args({S("tint"), B(Color(1, 1, 1, 1)), S("red"), B(0.0f)}));
    for (const GO& go : {parent, grandchild})
        ExpectColor(go->GetComponent<OlvexEngine::Light>()->get_color(), Color(share, share, share, 1),
                    rt::StringToUtf8(go->get_name().get()), 1e-4f);

    HashTween::StepColor(parent, Args({S("red"), B(1.0f), S("recurse"), B(false)}));
    // The second step covers the same share of what is left: 0.3495 + 0.6505 * 0.3495, about
    // 0.577. Only red has a new target, so green and blue stay at the first share.
    const float twice = share + (1.0f - share) * share;
    ExpectColor(parent->GetComponent<OlvexEngine::Light>()->get_color(), Color(twice, share, share, 1), "parent", 1e-4f);
    ExpectColor(grandchild->GetComponent<OlvexEngine::Light>()->get_color(), Color(share, share, share, 1),
                "not stepped without recursion", 1e-4f);
}
} // namespace
} // namespace tween_test
