// The managed font API over a started engine: the wrappers reach the natives by name, the natives
// reach the engine's fonts; the glyph record's geometry; the texture-rebuilt event the engine raises
// by name after an atlas rebuild.

#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Text/Managed/ManagedTextTestSupport.h"

#include <gtest/gtest.h>

namespace
{

::Font* Native(OlvexEngine::Font* managed)
{
    // The cached pointer is taken as an Object* first and only then cast down to the font. The
    // leading colons matter, since the managed wrapper class is also called Font. A null pointer
    // stays null through both casts, so callers can assert on the result.
    return static_cast<::Font*>(static_cast<Object*>(ScriptApi::GetCachedPtr(managed)));
}

// At file scope because the event handler is a lambda without captures and has nowhere else to
// report. The test that uses them resets both first.
int s_Raised = 0;
OlvexEngine::Font* s_RaisedWith = nullptr;

class ManagedFont : public ::testing::Test
{
protected:
    // There is no matching TearDown, so each test has to destroy the native objects it makes.
    void SetUp() override { EnsureTextEngine(); }
};
} // namespace

TEST_F(ManagedFont, ADynamicFontFromASystemFamilyGivesGlyphRecords)
{
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("DejaVu Sans"), 16);
    ASSERT_NE(Native(font.get()), nullptr);
    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 16);
    // The managed value is the native one with its fraction cut off, hence the cast.
    EXPECT_EQ(font->get_ascent(), static_cast<int32_t>(Native(font.get())->m_Ascent));
    EXPECT_GT(font->get_lineHeight(), 16);
    rt::Ref<OlvexEngine::FontNames> names = font->get_fontNames();
    ASSERT_EQ(names->Length(), 1);
    EXPECT_EQ(ScriptApi::StringToUtf8((*names)[0].get()), "DejaVu Sans");

    OlvexEngine::CharacterInfo info{};
    EXPECT_FALSE(font->GetCharacterInfo(u'A', info)); // not requested yet
    EXPECT_TRUE(font->HasCharacter(u'A'));            // a dynamic font has every printable code
    // Puts both glyphs into the atlas at the font's own size of 16. Only after this do lookups for
    // them succeed.
    font->RequestCharactersInTexture(Text("Ag"));
    ASSERT_TRUE(font->GetCharacterInfo(u'A', info));
    EXPECT_EQ(info.index, 'A');
    // A loose bound, because the exact advance depends on the installed font.
    EXPECT_GT(info.get_advance(), 5);
    EXPECT_EQ(info.ascent, font->get_ascent());
    EXPECT_EQ(info.get_glyphWidth(), static_cast<int32_t>(info.vert.width));
    // Records are kept per size, so the 'A' made at 16 does not answer for 30.
    EXPECT_FALSE(font->GetCharacterInfo(u'A', info, 30)); // another size was never requested
    // One record each for 'A' and 'g': the failed lookups above added none.
    EXPECT_EQ(font->get_characterInfo()->Length(), 2);
    // Destroys the native font explicitly; the managed reference going out of scope is not relied
    // on for that.
    DestroyObjectNow(Native(font.get()));
}

// Making a dynamic font makes that one font and no other, and destroying it leaves none behind.
TEST_F(ManagedFont, ADynamicFontIsTheOnlyFontItsCreationMakes)
{
    // Counts every live font object. Other fonts may exist already, so the test compares counts
    // and expects no fixed number.
    auto fonts = [] {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfClass(kClassID_Font, all, false);
        return all.size();
    };
    const size_t before = fonts();
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("DejaVu Sans"), 16);
    ASSERT_NE(Native(font.get()), nullptr);
    EXPECT_EQ(fonts(), before + 1);
    DestroyObjectNow(Native(font.get()));
    EXPECT_EQ(fonts(), before);
}

TEST_F(ManagedFont, StaticFontRecordsAreSetAndReadBack)
{
    // The constructor with a name makes a static font, which has no glyphs until records are set.
    rt::Ref<OlvexEngine::Font> font = rt::New<OlvexEngine::Font>(Text("Grid"));
    ::Font* native = Native(font.get());
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetObjectName(), "Grid");
    EXPECT_FALSE(font->get_dynamic());
    rt::Ref<rt::Array<OlvexEngine::CharacterInfo>> records = rt::NewArray<OlvexEngine::CharacterInfo>(2);
    (*records)[0].index = 'x';
    (*records)[0].width = 7.0f;
    (*records)[1].index = 'y';
    (*records)[1].width = 9.0f;
    (*records)[1].vert = OlvexEngine::Rect(1.0f, 2.0f, 6.0f, -8.0f);
    font->set_characterInfo(records);
    EXPECT_TRUE(font->HasCharacter(u'x'));
    EXPECT_FALSE(font->HasCharacter(u'z'));
    OlvexEngine::CharacterInfo info{};
    ASSERT_TRUE(font->GetCharacterInfo(u'y', info));
    // The advance comes from the record's width field, not from the width of its vert rectangle,
    // which is 6.
    EXPECT_EQ(info.get_advance(), 9);
    // The rectangle's height is -8, as glyph rectangles extend downwards from y; the glyph height
    // is the positive size.
    EXPECT_EQ(info.get_glyphHeight(), 8);
    rt::Ref<rt::Array<OlvexEngine::CharacterInfo>> read = font->get_characterInfo();
    ASSERT_EQ(read->Length(), 2);
    EXPECT_EQ((*read)[1].vert.width, 6.0f);
    // Names belong to dynamic fonts only.
    LogCapture log;
    // A static font refuses names with a log message and raises nothing.
    font->set_fontNames(rt::NewArray<rt::Ref<rt::String>>(0));
    EXPECT_NE(log.All().find("Font.names can only be set for dynamic fonts."), std::string::npos);
    DestroyObjectNow(native);
    // The wrapper outlives its native font, and using it from then on raises a null reference.
    EXPECT_TRUE(RaisesNullReference([&] { font->get_fontSize(); }));
}

// Vertical edges add the ascent to the rectangle: the top is 3 + 10 = 13 and the bottom 3 + 10 -
// 12 = 1. Horizontal edges come from the rectangle alone, 2 and 2 + 8 = 10.
TEST_F(ManagedFont, CharacterInfoGeometryFollowsTheRecord)
{
    OlvexEngine::CharacterInfo info{};
    info.vert = OlvexEngine::Rect(2.0f, 10.0f, 8.0f, -12.0f);
    info.ascent = 3;
    EXPECT_EQ(info.get_minX(), 2);
    EXPECT_EQ(info.get_maxX(), 10);
    EXPECT_EQ(info.get_maxY(), 13);
    EXPECT_EQ(info.get_minY(), 1);
    EXPECT_EQ(info.get_glyphHeight(), 12);
    info.set_glyphHeight(6); // keeps the bottom edge
    // The bottom was 10 - 12 = -2. With a height of -6 it stays there only if y moves from 10 to
    // 4.
    EXPECT_EQ(info.vert.y + info.vert.height, -2.0f);
    info.set_minX(0); // keeps the right edge
    // The left edge moved from 2 to 0, so the width had to grow from 8 to 10.
    EXPECT_EQ(info.get_maxX(), 10);

    info.uv = OlvexEngine::Rect(0.25f, 0.5f, 0.125f, 0.25f);
    // Flipping swaps the bottom right and top left corners, as for a glyph stored turned in the
    // atlas. The two values checked after them, bottom left x and top right y, are the same in
    // both cases.
    struct Case
    {
        bool flipped;
        float bottomRightX, bottomRightY, topLeftX, topLeftY;
    } cases[] = {{false, 0.375f, 0.5f, 0.25f, 0.75f}, {true, 0.25f, 0.75f, 0.375f, 0.5f}};
    for (const Case& c : cases)
    {
        info.flipped = c.flipped;
        EXPECT_EQ(info.get_uvBottomRight().x, c.bottomRightX);
        EXPECT_EQ(info.get_uvBottomRight().y, c.bottomRightY);
        EXPECT_EQ(info.get_uvTopLeft().x, c.topLeftX);
        EXPECT_EQ(info.get_uvTopLeft().y, c.topLeftY);
        EXPECT_EQ(info.get_uvBottomLeft().x, 0.25f);
        EXPECT_EQ(info.get_uvTopRight().y, 0.75f);
    }
    // Even an empty text is counted as one quad of four vertices.
    EXPECT_EQ(OlvexEngine::Font::MaxVertexCountFor(Text("")), 4);
}

TEST_F(ManagedFont, AnAtlasRebuildRaisesTheEventWithTheFont)
{
    // This family is chosen because the test needs Chinese glyphs, and the large size makes them
    // fill the atlas quickly.
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("WenQuanYi Micro Hei"), 40);
    s_Raised = 0;
    s_RaisedWith = nullptr;
    // Held in a variable because the same handler has to be passed again to remove it.
    rt::Ref<OlvexEngine::FontTextureRebuiltHandler> handler(
        rt::MakeDelegate<void(rt::Ref<OlvexEngine::Font>)>([](rt::Ref<OlvexEngine::Font> rebuilt) {
            ++s_Raised;
            s_RaisedWith = rebuilt.get();
        }));
    OlvexEngine::Font::add_textureRebuilt(handler);
    std::u16string hanzi;
    // 300 consecutive codes from the start of the CJK ideographs, U+4E00 to U+4F2B. They are all
    // different, so each one needs its own place in the atlas.
    for (int i = 0; i < 300; ++i)
        hanzi.push_back(static_cast<char16_t>(0x4E00 + i));
    font->RequestCharactersInTexture(rt::Ref<rt::String>(rt::NewString(hanzi)));
    // Removed before the checks: the null font test below needs an event without subscribers, and
    // later tests must not reach this handler.
    OlvexEngine::Font::remove_textureRebuilt(handler);
    // At least once, since the atlas may be rebuilt several times while it takes in so many
    // glyphs.
    EXPECT_GE(s_Raised, 1);
    EXPECT_EQ(s_RaisedWith, font.get());
    // Without subscribers a null font fails at its own callback.
    EXPECT_TRUE(RaisesNullReference([] { OlvexEngine::Font::InvokeTextureRebuilt_Internal(nullptr); }));
    DestroyObjectNow(Native(font.get()));
}

TEST_F(ManagedFont, TheMaterialIsTheFontsDefaultMaterialAndIsStoredById)
{
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("DejaVu Sans"), 16);
    ::Font* native = Native(font.get());
    ASSERT_NE(native, nullptr);
    rt::Ref<OlvexEngine::Material> own = font->get_material();
    ASSERT_TRUE(own.get() != nullptr);
    // Both sides are compared as Object pointers, so this shows that the wrapper stands for the
    // very same native material.
    EXPECT_EQ(ScriptApi::GetCachedPtr(own.get()), static_cast<Object*>(static_cast<Material*>(native->m_DefaultMaterial)));

    Material* other = Material::CreateFromCode(0, kMemBaseObject);
    // Wraps a material made on the native side, so that it can be handed to the managed setter.
    rt::Ref<OlvexEngine::Material> wrapper(static_cast<OlvexEngine::Material*>(ManagedWrapperOf(other)));
    font->set_material(wrapper);
    EXPECT_EQ(native->m_DefaultMaterial.GetInstanceID(), other->GetInstanceID());
    // Destroyed, it reads back as null.
    DestroyObjectNow(other);
    // The font keeps only the id, and an id whose object is gone resolves to nothing, so no
    // dangling pointer is returned.
    EXPECT_TRUE(font->get_material().get() == nullptr);
    font->set_material(rt::Ref<OlvexEngine::Material>());
    // Setting null stores the id 0.
    EXPECT_EQ(native->m_DefaultMaterial.GetInstanceID(), 0);
    // The font lost its first material when it was replaced, so that one is found again through
    // the id in its wrapper.
    DestroyObjectNow(static_cast<Material*>(PPtr<Material>(own->m_InstanceID)));
    DestroyObjectNow(native);
}

TEST_F(ManagedFont, GUITextSettersWriteTheElementsFields)
{
    GameObject& go = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
    GUIText* native = static_cast<GUIText*>(go.FindComponentExact(kClassID_GUIText));
    ASSERT_NE(native, nullptr);
    rt::Ref<OlvexEngine::GUIText> text(static_cast<OlvexEngine::GUIText*>(ManagedWrapperOf(native)));
    ASSERT_TRUE(text.get() != nullptr);
    // The e with an acute accent is two bytes in UTF-8 but one unit in a managed string, so this
    // covers the conversion from the managed string to the element's UTF-8 text.
    text->set_text(Text("h\xC3\xA9llo"));
    EXPECT_EQ(native->m_Text, "h\xC3\xA9llo");
    text->set_fontSize(22);
    EXPECT_EQ(native->m_FontSize, 22);
    text->set_pixelOffset(OlvexEngine::Vector2(10.0f, -5.0f));
    EXPECT_EQ(native->m_PixelOffset, (Vector2f{10.0f, -5.0f}));
    struct Case
    {
        float channel;
        uint8_t packed;
    } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {2.0f, 255}};
    // A channel is clamped to [0, 1], scaled by 255 and rounded: 0.5 gives 127.5, stored as 128.
    // Red and alpha take the tested value while green and blue stay fixed, so a value that lands
    // in the wrong channel shows.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        text->set_color(OlvexEngine::Color{c.channel, 1.0f, 0.0f, c.channel});
        EXPECT_EQ(native->m_Color.r, c.packed);
        EXPECT_EQ(native->m_Color.g, 255);
        EXPECT_EQ(native->m_Color.b, 0);
        EXPECT_EQ(native->m_Color.a, c.packed);
    }
    DestroyObjectImmediateChecked(&go, 0);
    EXPECT_TRUE(RaisesNullReference([&] { text->set_fontSize(1); }));
}

TEST_F(ManagedFont, AGUILayerAnswersTheElementUnderAPointToScripts)
{
    struct Screen : ScreenManager
    {
        int Width() const override { return 640; }
        int Height() const override { return 480; }
    } screen;
    // The screen and the device below are locals, so both have to be unset again before the test
    // returns.
    PublishScreenManager(&screen);
    RecordingGfxDevice device;
    SetCurrentGfxDevice(&device);
    ::Font* font = CreateDynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    GameObject& cameraObject = CreateGameObjectWithComponents("camera", "Transform", "Camera", "GUILayer", nullptr);
    GameObject& textObject = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
    static_cast<Transform*>(textObject.FindTransform())->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    GUIText* element = static_cast<GUIText*>(textObject.FindComponentExact(kClassID_GUIText));
    element->m_Text = "Hit";
    element->m_Font = PPtr<::Font>(font);
    // Anchor 4 centres the text on its point, which at 0.5, 0.5 of a 640 x 480 screen is pixel
    // (320, 240).
    element->m_Anchor = 4;
    GUILayer* layer = static_cast<GUILayer*>(cameraObject.FindComponentExact(kClassID_GUILayer));
    // New elements reach the layer when it renders; a hit test before this would find nothing.
    layer->RenderGUILayer();

    rt::Ref<OlvexEngine::GUILayer> managed(static_cast<OlvexEngine::GUILayer*>(ManagedWrapperOf(layer)));
    rt::Ref<OlvexEngine::GUIElement> hit = managed->HitTest(OlvexEngine::Vector3(320.0f, 240.0f, 0.0f));
    EXPECT_EQ(ScriptApi::GetCachedPtr(hit.get()), static_cast<Object*>(element));
    // Far outside the short text around the centre, so the script gets null.
    EXPECT_TRUE(managed->HitTest(OlvexEngine::Vector3(5.0f, 5.0f, 0.0f)).get() == nullptr);
    // Called with a null layer, the native entry raises a null reference.
    EXPECT_TRUE(RaisesNullReference([] { OlvexEngine::GUILayer::INTERNAL_CALL_HitTest({}, nullptr); }));

    DestroyObjectImmediateChecked(&textObject, 0);
    DestroyObjectImmediateChecked(&cameraObject, 0);
    FlushTextMeshCache();
    // The material and the texture are reached through the font's fields, so the font itself has
    // to go last.
    DestroyObjectNow(static_cast<Material*>(font->m_DefaultMaterial));
    DestroyObjectNow(static_cast<Texture*>(font->m_Texture));
    DestroyObjectNow(font);
    SetCurrentGfxDevice(nullptr);
    PublishScreenManager(nullptr);
}

TEST_F(ManagedFont, AGUITextsMaterialIsItsOwnCopyMadeOnce)
{
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("DejaVu Sans"), 16);
    ::Font* nativeFont = Native(font.get());
    ASSERT_NE(nativeFont, nullptr);
    // Kept from before the first access, to compare the copy against.
    Material* fontMaterial = nativeFont->m_DefaultMaterial;
    ASSERT_NE(fontMaterial, nullptr);
    GameObject& go = CreateGameObjectWithComponents("text", "Transform", "GUIText", nullptr);
    GUIText* native = static_cast<GUIText*>(go.FindComponentExact(kClassID_GUIText));
    native->m_Font = PPtr<::Font>(nativeFont);
    rt::Ref<OlvexEngine::GUIText> text(static_cast<OlvexEngine::GUIText*>(ManagedWrapperOf(native)));

    // The first read makes the copy and stores it in the element, so this getter changes the
    // native object.
    rt::Ref<OlvexEngine::Material> first = text->get_material();
    ASSERT_TRUE(first.get() != nullptr);
    auto* copy = static_cast<Material*>(static_cast<Object*>(ScriptApi::GetCachedPtr(first.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fontMaterial) << "the font's shared material is never handed out";
    EXPECT_EQ(copy->GetInstanceOwnerID(), native->GetInstanceID());
    // The copy takes the original's name with a suffix.
    EXPECT_EQ(std::string(copy->GetObjectName()), std::string(fontMaterial->GetObjectName()) + " (Instance)");
    EXPECT_EQ(native->m_Material.GetInstanceID(), copy->GetInstanceID()) << "kept as the element's material";
    EXPECT_EQ(native->GetMaterial(), copy) << "and drawn with";

    rt::Ref<OlvexEngine::Material> second = text->get_material();
    EXPECT_EQ(second.get(), first.get()) << "later calls answer the same copy";

    DestroyObjectImmediateChecked(&go, 0);
    EXPECT_TRUE(RaisesNullReference([&] { text->get_material(); }));
    // Destroying the element does not destroy its copy, so the test does that itself.
    DestroyObjectNow(copy);
    DestroyObjectNow(nativeFont);
}

TEST_F(ManagedFont, AGUITexturesColourAndTextureAreSetFromScripts)
{
    GameObject& go = CreateGameObjectWithComponents("overlay", "Transform", "GUITexture", nullptr);
    auto* native = static_cast<::GUITexture*>(go.FindComponentExact(kClassID_GUITexture));
    ASSERT_NE(native, nullptr);
    rt::Ref<OlvexEngine::GUITexture> element(static_cast<OlvexEngine::GUITexture*>(ManagedWrapperOf(native)));
    ASSERT_TRUE(element.get() != nullptr);
    const OlvexEngine::Color fresh = element->get_color();
    EXPECT_EQ(fresh.r, 0.5f);
    EXPECT_EQ(fresh.a, 0.5f);
    element->set_color(OlvexEngine::Color{0.25f, 0.5f, 0.75f, 0.0f});
    EXPECT_EQ(native->GetColor().b, 0.75f);
    EXPECT_EQ(element->get_color().r, 0.25f);
    // An alpha of 0 is stored as given and does not fall back to the default of 0.5.
    EXPECT_EQ(element->get_color().a, 0.0f);

    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    ASSERT_TRUE(texture->InitTexture(100, 50, kTexFormatARGB32, 0, 1, -1, nullptr));
    rt::Ref<OlvexEngine::Texture> managedTexture(static_cast<OlvexEngine::Texture*>(ManagedWrapperOf(texture)));
    element->set_texture(managedTexture);
    EXPECT_EQ(native->GetTexture(), texture);
    // Assigning a texture also provides the material the element draws with.
    EXPECT_NE(native->GetSheetMaterial(), nullptr);
    element->set_texture(rt::Ref<OlvexEngine::Texture>());
    // Null is accepted and clears the texture.
    EXPECT_EQ(native->GetTexture(), nullptr);

    DestroyObjectImmediateChecked(&go, 0);
    EXPECT_TRUE(RaisesNullReference([&] { element->set_color(OlvexEngine::Color{}); }));
    // The texture is not owned by the element and is still alive after the object is gone.
    DestroyObjectNow(texture);
}
