// The renderer's animation bindings: paths they accept and refuse, material slots read and
// written within the slot list only, shader property values read from the renderer's own block
// or else its materials, and written into the block only.

#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Rendering/AnimationRegistrationRecorder.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Fixture shared by the tests that need a live renderer. Each test gets a fresh box renderer, and
// Bind turns a path into a slot the way animation does, so the tests go through parse, bind, then
// read or write.
class RendererBindingTest : public MaterialTest
{
protected:
    // The base fixture is set up first and torn down last, so the renderer lives entirely inside
    // whatever MaterialTest prepares.
    void SetUp() override
    {
        MaterialTest::SetUp();
        renderer = BoxRenderer::Make();
    }
    void TearDown() override
    {
        DestroyObjectNow(renderer);
        MaterialTest::TearDown();
    }
    // The slot the animation system makes for a path on the renderer; false when refused.
    bool Bind(IAnimationBinding& binding, const char* path, bool reference, BoundValueSlot& slot)
    {
        // Parsing turns the text path into a compact key, and binding turns that key into the head
        // word that later reads and writes use. A refused path returns before slot is touched. A
        // failed bind is only recorded as a test failure and does not stop the caller.
        CurveBindingKey key = {};
        if (!binding.ParseAttribute(path, reference, key))
            return false;
        void* head = nullptr;
        EXPECT_NE(binding.BindValue(*renderer, key, head), kBoundValueUnbound);
        slot.head = head;
        slot.handler = &binding;
        // The slot keeps plain pointers to the handler and the renderer. If the renderer is
        // destroyed and made again, the slot has to be bound again.
        slot.target = renderer;
        return true;
    }
    BoxRenderer* renderer = nullptr;
};
} // namespace

TEST(RendererSlotBinding, OnlyReferenceCurvesOfAMaterialSlotPathAreTaken)
{
    struct Case
    {
        const char* path;
        bool reference;
        bool taken;
        // Expected key when the path is taken. Refused rows put 0 here and the check ignores it.
        uint32_t slot;
    };
    const Case cases[] = {
        {"m_Materials.Array.data[1]", true, true, 1},
        {"m_Materials.Array.data[ 12]", true, true, 12}, // read as the C library reads a long
        {"m_Materials.Array.data[3x]", true, true, 3},
        {"m_Materials.Array.data[-2]", true, true, uint32_t(-2)}, // kept, then outside every list
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[1]", false, false, 0}, // a float curve
        {"m_Materials.Array.data[1", true, false, 0},
        {"m_Materials.Array.data1]", true, false, 0},
        {"material._Color", true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CurveBindingKey key = {};
        // A marker that none of the accepted rows produces, so a refused parse that wrote to the
        // key, even a zero, would show.
        key.attribute = 0xDEADu;
        EXPECT_EQ(RendererSlotBinding().ParseAttribute(c.path, c.reference, key), c.taken);
        EXPECT_EQ(key.attribute, c.taken ? c.slot : 0xDEADu) << "a refused path leaves the key alone";
    }
}

// The slot index is checked against the list on each access and not when binding, so a path may be
// bound before its slot exists.
TEST_F(RendererBindingTest, SlotsOutsideTheMaterialListReadZeroAndIgnoreWrites)
{
    Shader* shader = MakeShader(MaterialTestShaderText("Slots", "_Cut (\"c\", Float) = 1"));
    Material* a = MakeMaterial(shader);
    Material* b = MakeMaterial(shader);
    renderer->SetMaterialCount(2);
    // Slot 1 is left unset, so finding b there later can only come from the write through the
    // binding.
    renderer->SetMaterial(a->GetInstanceID(), 0);
    BoundValueSlot second, third;
    ASSERT_TRUE(Bind(RendererSlotBinding(), "m_Materials.Array.data[1]", true, second));
    // With two materials the valid indices are 0 and 1, so index 2 is the first one past the end.
    // Binding it still succeeds.
    ASSERT_TRUE(Bind(RendererSlotBinding(), "m_Materials.Array.data[2]", true, third));
    RendererSlotBinding().SetObjectValue(second, b->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(1), b->GetInstanceID());
    EXPECT_EQ(RendererSlotBinding().GetObjectValue(second), b->GetInstanceID());

    RendererSlotBinding().SetObjectValue(third, a->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialCount(), 2) << "animation never grows the list";
    EXPECT_EQ(RendererSlotBinding().GetObjectValue(third), 0);
    // Growing the list to three brings index 2 into range. The same bound slot now works without
    // being bound again.
    renderer->SetMaterialCount(3);
    RendererSlotBinding().SetObjectValue(third, a->GetInstanceID());
    EXPECT_EQ(RendererSlotBinding().GetObjectValue(third), a->GetInstanceID());
    // A material slot holds an object reference, so its float reading is zero even while a
    // material is assigned.
    EXPECT_EQ(RendererSlotBinding().GetFloatValue(third), 0.0f);
}

// The key packs three things into 32 bits: the name hash in the low 28, the component in bits 28
// and 29, and the kind above. Bit 30 marks the colour letters r, g, b, a and bit 31 a whole float;
// x, y, z, w set neither. So .a adds 0x70000000, .g adds 0x50000000 and .z adds 0x20000000, while
// .x leaves the bare hash.
TEST_F(RendererBindingTest, PropertyPathsGiveTheNameHashComponentAndKind)
{
    const uint32_t color = PropertyNameHash("_Color");
    struct Case
    {
        const char* path;
        bool reference;
        bool taken;
        uint32_t attribute;
    };
    const Case cases[] = {
        {"material._Cutoff", false, true, 0x80000000u | PropertyNameHash("_Cutoff")},
        {"material._Color.a", false, true, color | (3u << 28) | (1u << 30)},
        {"material._Color.g", false, true, color | (1u << 28) | (1u << 30)},
        {"material._Color.z", false, true, color | (2u << 28)},
        {"material._Color.x", false, true, color},
        {"material._Color.rgb", false, false, 0},
        {"material._Color.q", false, false, 0},
        {"material._Color.", false, false, 0},
        {"material._Color.a", true, false, 0}, // reference curves are not property values
        {"materials._Color", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CurveBindingKey key = {};
        EXPECT_EQ(RendererMaterialBinding().ParseAttribute(c.path, c.reference, key), c.taken);
        if (c.taken)
            EXPECT_EQ(key.attribute, c.attribute);
    }
    // Accepted names are interned, so binding finds their property index back from the hash.
    BoundValueSlot slot;
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._FreshName.b", false, slot));
    // The head is not a real pointer but a packed word carried in one. It has the key's layout,
    // with the property index in place of the hash. For .b the top four bits are 6: colour flag 4
    // plus component 2.
    const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(slot.head));
    EXPECT_EQ(int32_t(word & 0x0FFFFFFFu), Name("_FreshName"));
    EXPECT_EQ(word >> 28, (1u << 2) | 2u);
}

TEST_F(RendererBindingTest, ReadsComeFromTheFirstMaterialWithThePropertyUntilTheRendererHasItsOwnValue)
{
    Shader* plain = MakeShader(MaterialTestShaderText("Plain", "_Cut (\"c\", Float) = 1"));
    Shader* tinted = MakeShader(MaterialTestShaderText("Tinted", "_Color (\"c\", Color) = (1,1,1,1)"));
    Material* first = MakeMaterial(plain);
    Material* second = MakeMaterial(tinted);
    // Four different values, so reading the wrong component cannot pass by chance.
    second->SetColor(Name("_Color"), ColorRGBA(0.1f, 0.25f, 0.5f, 0.75f));
    renderer->SetMaterialCount(3); // slot 2 stays empty
    renderer->SetMaterial(first->GetInstanceID(), 0);
    renderer->SetMaterial(second->GetInstanceID(), 1);

    BoundValueSlot green;
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._Color.g", false, green));
    // Slot 0's material has no _Color, so the search moves on to slot 1 and takes component 1 of
    // its colour, 0.25.
    EXPECT_FLOAT_EQ(RendererMaterialBinding().GetFloatValue(green), 0.25f);
    EXPECT_EQ(renderer->m_CustomProperties, nullptr) << "reading makes no block";

    RendererMaterialBinding().SetFloatValue(green, 0.9f);
    ASSERT_NE(renderer->m_CustomProperties, nullptr) << "the first write makes the renderer's block";
    EXPECT_FLOAT_EQ(RendererMaterialBinding().GetFloatValue(green), 0.9f);
    EXPECT_FLOAT_EQ(second->GetColor(Name("_Color")).g, 0.25f) << "materials are never written";
    // The block holds the other components as zero: they come from the block too now.
    BoundValueSlot red;
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._Color.r", false, red));
    EXPECT_FLOAT_EQ(RendererMaterialBinding().GetFloatValue(red), 0.0f);
    // Taken after the block exists and before red goes from 0 to 0.5, so the only change between
    // the two hashes is that one component.
    const int32_t hashBefore = renderer->m_CustomProperties->GetHash();
    RendererMaterialBinding().SetFloatValue(red, 0.5f);
    EXPECT_NE(renderer->m_CustomProperties->GetHash(), hashBefore) << "the block's hash follows its values";

    // A whole float written over the colour entry is refused by the block.
    BoundValueSlot whole;
    // With no component suffix the path means a single float, a different type from the colour
    // entry already stored under the same name.
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._Color", false, whole));
    // The words are copied out so the comparison is with the old contents and not with the live
    // block.
    const std::vector<uint32_t> wordsBefore(renderer->m_CustomProperties->Words().begin(),
                                            renderer->m_CustomProperties->Words().end());
    LogCapture log;
    RendererMaterialBinding().SetFloatValue(whole, 3.0f);
    EXPECT_NE(log.All().find("The material property is different from already stored property."), std::string::npos)
        << log.All();
    const std::vector<uint32_t> wordsAfter(renderer->m_CustomProperties->Words().begin(),
                                           renderer->m_CustomProperties->Words().end());
    EXPECT_EQ(wordsAfter, wordsBefore);
}

TEST_F(RendererBindingTest, ANameNoMaterialHasReadsZero)
{
    Shader* plain = MakeShader(MaterialTestShaderText("Plainer", "_Cut (\"c\", Float) = 1"));
    Material* material = MakeMaterial(plain);
    // Differs from the shader's default of 1, so reading 0.5 shows the value came from the
    // material.
    material->SetFloat(Name("_Cut"), 0.5f);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    BoundValueSlot cut, missing;
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._Cut", false, cut));
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._Nowhere.w", false, missing));
    EXPECT_FLOAT_EQ(RendererMaterialBinding().GetFloatValue(cut), 0.5f);
    EXPECT_EQ(RendererMaterialBinding().GetFloatValue(missing), 0.0f);

    // A hash no interned name has binds index 0x0FFFFFFF: nothing reads it.
    CurveBindingKey key = {};
    // Flipping the lowest bit gives a hash that differs from the one for this name. The top bit
    // marks a whole float, as a parsed path without a suffix would.
    key.attribute = 0x80000000u | (PropertyNameHash("_NeverInterned") ^ 1u);
    void* head = nullptr;
    RendererMaterialBinding().BindValue(*renderer, key, head);
    // The mask drops the kind and component bits. An index with all 28 bits set is the mark for a
    // name that was not found.
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(head)) & 0x0FFFFFFFu, 0x0FFFFFFFu);
}

TEST(RendererAnimationBindings, RegisterWithTheAnimationModuleWhenThereIsOne)
{
    RegisterRendererAnimationBindings(); // no module: nothing to do, nothing fails
    AnimationRegistrationRecorder module;
    SetAnimationInterface(&module);
    RegisterRendererAnimationBindings();
    // Cleared before the assertions, because a failing ASSERT leaves the function and the module
    // would keep pointing at a dead local. The count of two also shows that the earlier call
    // without a module left nothing queued.
    SetAnimationInterface(nullptr);
    ASSERT_EQ(module.seen.size(), 2u);
    EXPECT_EQ(module.seen[0].classID, kClassID_Renderer);
    EXPECT_EQ(module.seen[0].index, kRendererSlotBindingType);
    EXPECT_EQ(module.seen[0].binding, &RendererSlotBinding());
    EXPECT_EQ(module.seen[1].classID, kClassID_Renderer);
    EXPECT_EQ(module.seen[1].index, kRendererMaterialBindingType);
    EXPECT_EQ(module.seen[1].binding, &RendererMaterialBinding());
}

namespace
{
// Stands in for the GI runtime: records the emission colours renderers send it.
class EmissionRecorder final : public IEnlighten
{
public:
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color) override
    {
        // The colour is stored by value, so each entry keeps what was sent at that moment. The
        // renderer is kept only as an address.
        sent.push_back({&renderer, color});
        return true;
    }
    struct Sent
    {
        Renderer* renderer;
        ColorRGBA color;
    };
    std::vector<Sent> sent;
};

// Installs a GI runtime for one scope, so a failed assertion leaves no module behind.
struct InstalledGI
{
    explicit InstalledGI(IEnlighten* module) { SetEnlightenInterface(module); }
    // Sets the module to null and does not restore an earlier one, so only one of these should be
    // alive at a time.
    ~InstalledGI() { SetEnlightenInterface(nullptr); }
};
} // namespace

TEST_F(RendererBindingTest, OnlyTheThirdEmissionComponentOfARendererWithARealTimeLightmapReachesGI)
{
    struct Case
    {
        const char* path;
        // The two highest values, 0xFFFE and 0xFFFF, mean no real-time lightmap. 0xFFFD is the
        // last index that counts as one.
        uint16_t dynamicLightmap;
        bool reachesGI;
    };
    const Case cases[] = {
        {"material._EmissionColor.b", 0, true},
        {"material._EmissionColor.b", 0xFFFD, true},
        {"material._EmissionColor.z", 3, true}, // the vector form's third component too
        {"material._EmissionColor.b", 0xFFFE, false},
        {"material._EmissionColor.b", 0xFFFF, false}, // no real-time lightmap: only the block
        {"material._EmissionColor.r", 0, false},
        {"material._EmissionColor.a", 0, false},
        {"material._Color.b", 0, false},
    };
    // Declared outside the inner scope so that it outlives its installation.
    EmissionRecorder gi;
    {
        InstalledGI installed(&gi);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.path << " lightmap " << c.dynamicLightmap);
            gi.sent.clear();
            // A new renderer for each case starts without a property block, so no colour carries
            // over from the case before. Both slots are bound after this, since they point at the
            // renderer.
            DestroyObjectNow(renderer);
            renderer = BoxRenderer::Make();
            renderer->m_LightmapIndexDynamic = c.dynamicLightmap;
            BoundValueSlot red, slot;
            ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._EmissionColor.r", false, red));
            ASSERT_TRUE(Bind(RendererMaterialBinding(), c.path, false, slot));
            // Red goes first so that the later write has something to carry along: a blue write of
            // 0.5 must send the whole colour (0.25, 0, 0.5), not just its own component.
            RendererMaterialBinding().SetFloatValue(red, 0.25f);
            RendererMaterialBinding().SetFloatValue(slot, 0.5f);
            // The block is written in every case, whether or not GI is told.
            ASSERT_NE(renderer->m_CustomProperties, nullptr);
            if (!c.reachesGI)
            {
                // The red write happened first and never reaches GI either.
                EXPECT_TRUE(gi.sent.empty());
                continue;
            }
            // Exactly one entry: the blue write sent it and the red write sent nothing.
            ASSERT_EQ(gi.sent.size(), 1u);
            EXPECT_EQ(gi.sent[0].renderer, renderer);
            // The colour as the block holds it after both writes.
            EXPECT_FLOAT_EQ(gi.sent[0].color.r, 0.25f);
            EXPECT_FLOAT_EQ(gi.sent[0].color.g, 0.0f);
            EXPECT_FLOAT_EQ(gi.sent[0].color.b, 0.5f);
        }
    }

    // Without a GI runtime the write still lands in the block.
    DestroyObjectNow(renderer);
    renderer = BoxRenderer::Make();
    // Index 0 would qualify for GI, so the absent runtime is the only thing that differs from the
    // first case above.
    renderer->m_LightmapIndexDynamic = 0;
    BoundValueSlot blue;
    ASSERT_TRUE(Bind(RendererMaterialBinding(), "material._EmissionColor.b", false, blue));
    RendererMaterialBinding().SetFloatValue(blue, 0.75f);
    EXPECT_FLOAT_EQ(RendererMaterialBinding().GetFloatValue(blue), 0.75f);
}
