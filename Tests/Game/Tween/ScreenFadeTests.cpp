// The screen-fade overlay and the colour entry points: one overlay at a time (none while the
// removed one lives out its frame), its place, colour and solid texture, depth and texture swaps,
// and the fades launched on it (children copies, linear easing, the "from" jump).
#include "Tests/Game/Tween/TweenTestSupport.h"

#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

using namespace tween_test;
using ManagedObject = OlvexEngine::Object;

namespace
{
// GUI textures and textures must be known before the test programme's engine starts.
const bool s_ClassesPublished = (PublishRenderingClasses(), PublishTextClasses(), true);

// The sides differ so that a swapped width and height shows up in the texture size checks, and the
// size is small enough to read back all 32 pixels.
class SmallScreen : public ScreenManager
{
public:
    int Width() const override { return 8; }
    int Height() const override { return 4; }
};

// The fixture owns the screen and the device that it publishes to the engine by pointer, so both
// must be withdrawn before the fixture is destroyed. HashTween::screenFade is static and outlives
// a test, which is why it is reset at both ends.
class ScreenFade : public TweenWorld
{
protected:
    void SetUp() override
    {
        TweenWorld::SetUp();
        (void)s_ClassesPublished;
        RegisterTextInternalCalls();
        RegisterTextureInternalCalls();
        RegisterCameraInternalCalls();
        PublishScreenManager(&screen);
        SetCurrentGfxDevice(&device);
        HashTween::screenFade = nullptr;
    }
    void TearDown() override
    {
        // Destroyed at once, since no further frame runs in the test to carry out a deferred
        // destruction, and while the device and the screen are still published.
        if (HashTween::screenFade)
            ManagedObject::DestroyImmediate(rt::Ref<ManagedObject>(HashTween::screenFade.get()), false);
        HashTween::screenFade = nullptr;
        // Withdrawn before the members behind these pointers go away with the fixture.
        SetCurrentGfxDevice(nullptr);
        PublishScreenManager(nullptr);
        TweenWorld::TearDown();
    }
    // Goes from the managed component to the engine object through the instance id, so a test can
    // look at the native texture and rectangle. Neither lookup is checked: the overlay must be
    // alive and carry a GUITexture.
    static ::GUITexture& NativeElement(const GO& overlay)
    {
        rt::Ref<OlvexEngine::GUITexture> element = overlay->GetComponent<OlvexEngine::GUITexture>();
        return *static_cast<::GUITexture*>(FindLoadedObject(element->m_InstanceID));
    }
    // Entry 0 is the launched tween's table because the callers have a single tween in the
    // registry when they read it.
    static rt::Ref<Hashtable> LastTable() { return HashTween::Registry()->get_Item(0); }
    // The exactly typed value under a key of a launched table.
    template <class V>
    static V Value(const rt::Ref<Hashtable>& table, const char* key)
    {
        // The class must match exactly: a number stored as an int or a double fails here instead
        // of being converted to float.
        rt::Object* box = table->get_Item(S(key)).get();
        EXPECT_TRUE(box != nullptr && box->klass_ == rt::ClassOf<V>()) << key;
        // EXPECT does not leave the function, so the test is repeated to keep Unbox away from a
        // null or differently typed box; the caller then gets V{}.
        return box != nullptr && box->klass_ == rt::ClassOf<V>() ? rt::Unbox<V>(box) : V{};
    }

    SmallScreen screen;
    RecordingGfxDevice device;
};
} // namespace

// Exact comparisons hold here because 0.5 and 999999 are both representable in a float (whole
// numbers are exact up to 16777216).
TEST_F(ScreenFade, TheOverlayIsCentredFarBackInvisibleAndBlack)
{
    GO overlay = HashTween::AddScreenFade();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay.get(), HashTween::screenFade.get());
    const Vector3 position = overlay->get_transform()->get_position();
    EXPECT_EQ(position.x, 0.5f);
    EXPECT_EQ(position.y, 0.5f);
    EXPECT_EQ(position.z, 999999.0f);
    const Color color = overlay->GetComponent<OlvexEngine::GUITexture>()->get_color();
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.5f);
    EXPECT_EQ(color.a, 0.0f);

    // The texture is the screen's size, ARGB32 without mipmaps, every pixel opaque black.
    auto* texture = dynamic_cast<::Texture2D*>(NativeElement(overlay).GetTexture());
    // dynamic_cast gives null for any other kind of texture, and the lines below dereference the
    // result.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_EQ(texture->GetFormat(), 5);
    EXPECT_FALSE(texture->HasMipMap());
    // GetPixels writes through a raw pointer, so the buffer must hold the whole 8 x 4 region
    // beforehand.
    std::vector<PackedColor32> pixels(8 * 4);
    ASSERT_TRUE(texture->GetPixels(0, 0, 8, 4, 0, pixels.data(), 0));
    for (const PackedColor32& pixel : pixels)
        EXPECT_EQ(pixel.GetWord(), PackedColor32(0, 0, 0, 255).GetWord());

    // Scale 1 at the centre covers the whole camera.
    const Rectf rect = NativeElement(overlay).GetScreenRect(Rectf{0.0f, 0.0f, 8.0f, 4.0f});
    // The centre 0.5, 0.5 lies at pixel (4, 2); an 8 x 4 rectangle around it starts at (0, 0),
    // which is the camera's own rectangle.
    EXPECT_TRUE(rect == (Rectf{0.0f, 0.0f, 8.0f, 4.0f}));
}

TEST_F(ScreenFade, OneOverlayAtATimeAndNoneUntilARemovedOneHasGone)
{
    GO first = HashTween::AddScreenFade();
    ASSERT_TRUE(first);
    EXPECT_FALSE(HashTween::AddScreenFade()) << "a second add returns none";
    // Passing a texture and a depth of its own does not get round the limit of one overlay.
    EXPECT_FALSE(HashTween::AddScreenFade(HashTween::MakeSolidTexture(Color::Black()), 5));
    EXPECT_EQ(HashTween::screenFade.get(), first.get()) << "the first overlay stays";

    // Removal is deferred, so the add straight after it still meets the old overlay; it takes the
    // Frame() below to finish the destruction.
    HashTween::RemoveScreenFade();
    EXPECT_FALSE(HashTween::AddScreenFade()) << "the removed overlay lives until the end of the frame";
    Frame();
    // The reference in first is still non-null here, so a plain pointer test would not notice the
    // destruction; op_Implicit asks whether the engine object is alive.
    EXPECT_FALSE(ManagedObject::op_Implicit(first.get()));
    GO second = HashTween::AddScreenFade();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
}

TEST_F(ScreenFade, DepthAndTextureChangesKeepTheOverlayCentred)
{
    // Without an overlay they do nothing (and do not fail).
    HashTween::SetScreenFadeDepth(3);
    HashTween::SwapScreenFadeTexture(HashTween::MakeSolidTexture(Color::Black()));

    // A depth given to the add takes the place of the default 999999.
    GO overlay = HashTween::AddScreenFade(HashTween::MakeSolidTexture(Color::Black()), 7);
    EXPECT_EQ(overlay->get_transform()->get_position().z, 7.0f);
    HashTween::SetScreenFadeDepth(-2);
    const Vector3 position = overlay->get_transform()->get_position();
    EXPECT_EQ(position.x, 0.5f);
    EXPECT_EQ(position.y, 0.5f);
    EXPECT_EQ(position.z, -2.0f);

    rt::Ref<OlvexEngine::Texture2D> white = HashTween::MakeSolidTexture(Color{1.0f, 1.0f, 1.0f, 1.0f});
    HashTween::SwapScreenFadeTexture(white);
    // One side is the native texture and the other its managed wrapper, so they are matched by the
    // instance id they share.
    EXPECT_EQ(NativeElement(overlay).GetTexture()->GetInstanceID(), white->m_InstanceID);
}

// Both forms, plain numbers and a table, report the missing overlay once each, which makes the two
// log entries, and neither launches a tween.
TEST_F(ScreenFade, FadesNeedTheOverlay)
{
    EntryLog log;
    const int32_t before = HashTween::CountTweens();
    HashTween::ScreenFadeTo(1.0f, 2.0f);
    HashTween::ScreenFadeFrom(Args({S("amount"), B(1.0f)}));
    EXPECT_EQ(HashTween::CountTweens(), before);
    EXPECT_EQ(log.Count("There is no screen fade"), 2);
}

TEST_F(ScreenFade, FadingToLaunchesALinearColourTweenOnTheOverlay)
{
    GO overlay = HashTween::AddScreenFade();
    HashTween::ScreenFadeTo(0.75f, 2.0f);
    // Must hold before LastTable() reads entry 0 of the registry.
    ASSERT_EQ(Count(overlay), 1);
    rt::Ref<Hashtable> table = LastTable();
    EXPECT_EQ(Value<float>(table, TweenKeys::kAmount), 0.75f);
    EXPECT_EQ(Value<float>(table, TweenKeys::kDuration), 2.0f);
    EXPECT_EQ(Value<EaseCurve>(table, TweenKeys::kEasing), EaseCurve::Linear);
    // The kind is stored as a managed string, not as a boxed value, so it is cast and converted
    // instead of going through Value.
    EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>(table->get_Item(S(TweenKeys::kKind)).get())),
              TweenKeys::kKindRecolor);
}

// Each case applies its colour immediately and launches a tween whose goal is the colour from
// before the call.
TEST_F(ScreenFade, FadingFromJumpsToTheOpacityAndTweensBackToThePriorColour)
{
    struct Case
    {
        const char* name;
        rt::Ref<Hashtable> args;
        // The expected colour right after the call. Channels that the table does not name keep the
        // overlay's own: green 0.25 and opacity 0.4 turn (0.5, 0.5, 0.5, 0) into (0.5, 0.25, 0.5,
        // 0.4).
        Color jumpedTo;
    };
    const Case cases[] = {
        {"amount sets the alpha only", Args({S("amount"), B(1.0f), S("duration"), B(1.0f)}), {0.5f, 0.5f, 0.5f, 1.0f}},
        {"a whole tint, then amount's alpha",
         Args({S("tint"), B(Color{1.0f, 0.0f, 0.0f, 0.2f}), S("amount"), B(0.6f)}),
         {1.0f, 0.0f, 0.0f, 0.6f}},
        {"channel keys", Args({S("green"), B(0.25f), S("opacity"), B(0.4f)}), {0.5f, 0.25f, 0.5f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        GO overlay = HashTween::AddScreenFade();
        ASSERT_TRUE(overlay) << c.name;
        HashTween::ScreenFadeFrom(c.args);
        // Read with no Frame() in between, which shows that the jump belongs to the call and not
        // to the tween's first step.
        const Color now = overlay->GetComponent<OlvexEngine::GUITexture>()->get_color();
        EXPECT_EQ(now.r, c.jumpedTo.r) << c.name;
        EXPECT_EQ(now.g, c.jumpedTo.g) << c.name;
        EXPECT_EQ(now.b, c.jumpedTo.b) << c.name;
        EXPECT_FLOAT_EQ(now.a, c.jumpedTo.a) << c.name;
        rt::Ref<Hashtable> table = LastTable();
        const Color prior = Value<Color>(table, TweenKeys::kTint);
        EXPECT_EQ(prior.a, 0.0f) << c.name << ": the tween runs back to the invisible overlay";
        // The amount was the opacity to start from, not the goal; the goal is now the whole prior
        // colour under kTint, with its alpha of 0.
        EXPECT_FALSE(table->ContainsKey(S(TweenKeys::kAmount))) << c.name;
        // RemoveScreenFade would keep the overlay until the end of the frame and the next case's
        // add would return none. The registry is emptied too, so that entry 0 is the next case's
        // table.
        ManagedObject::DestroyImmediate(rt::Ref<ManagedObject>(overlay.get()), false);
        HashTween::Registry()->Clear();
    }
}

TEST_F(ScreenFade, ColourTweensCopyThemselvesOntoChildrenUnlessToldNotTo)
{
    GO parent = MakeObject("parent");
    GO a = MakeChild("a", parent);
    GO b = MakeChild("b", parent);

    // One call makes three tweens: the parent's own and a copy on each of its two children.
    HashTween::TweenOpacityTo(parent, 0.5f, 1.0f);
    EXPECT_EQ(Count(parent), 1);
    EXPECT_EQ(Count(a), 1);
    EXPECT_EQ(Count(b), 1);
    EXPECT_EQ(HashTween::CountTweens(), 3);
    int32_t children = 0;
    for (int32_t i = 0; i < HashTween::Registry()->get_Count(); ++i)
        children += HashTween::Registry()->get_Item(i)->ContainsKey(S(TweenKeys::kChildTween)) ? 1 : 0;
    EXPECT_EQ(children, 2) << "only the parent's tween fires callbacks";

    // With recurse off the parent alone gains a tween: 3 + 1 = 4 in total, and its earlier one
    // stays beside the new one.
    HashTween::TweenColorTo(parent, Args({S("tint"), B(Color::Black()), S("recurse"), B(false)}));
    EXPECT_EQ(Count(parent), 2);
    EXPECT_EQ(Count(a), 1);
    EXPECT_EQ(HashTween::CountTweens(), 4);
}
