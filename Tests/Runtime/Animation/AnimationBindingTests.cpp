// Curve binding: transforms by path, material properties of a renderer's slots, game object
// activation, fields found through type trees, shared targets, and what stays unbound.

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

namespace
{
// These tests play clips on small object trees, sample them, and compare what the component
// reports as bound with what the target objects then hold. The fixture's helpers carry the flow:
// one builds a renderer with known property values, one plays a clip at a chosen time, and one
// reads a slot's material back afterwards. Materials met on either side of a sample are gathered
// in a shared list that is emptied at teardown, before the base fixture cleans up. The two tests
// of the hash and the key map need no scene at all.
class AnimationBinding : public AnimationFixture
{
protected:
    void TearDown() override
    {
        for (Material* material : materials)
            if (FindLoadedObject(material->GetInstanceID()) == material)
                DestroyObjectNow(material);
        AnimationFixture::TearDown();
    }
    // A mesh renderer with `count` material slots, each its own material.
    Renderer* RendererWithSlots(GameObject& go, int count)
    {
        auto* renderer = static_cast<Renderer*>(Add(go, kClassID_MeshRenderer));
        // The slots must exist before the loop below assigns them by index.
        renderer->SetMaterialCount(count);
        OlvexPropertySheet saved;
        // Stored values are chosen so that a write shows: 0.5 in the colour and the float, and the
        // default scale and offset, against the 0.25 that the curves hold.
        saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), OlvexTexEnv());
        saved.m_Floats.emplace(FastPropertyName::IndexOf("_Glow"), 0.5f);
        for (int i = 0; i < count; ++i)
        {
            // The material has no shader, so the saved sheet is the only source of its property
            // values here.
            Material* material = Material::CreateStored("slot", PPtr<Shader>(), saved);
            materials.push_back(material);
            renderer->SetMaterial(material->GetInstanceID(), i);
        }
        return renderer;
    }
    // Looks the material up through the renderer rather than in the list, because sampling can put
    // a new copy into the slot. Such a copy joins the list so that teardown destroys it, and the
    // search beforehand keeps a material from being listed twice. Returns null when the slot's ID
    // matches no loaded object.
    Material* SlotMaterial(Renderer& renderer, int slot)
    {
        auto* material = static_cast<Material*>(FindLoadedObject(renderer.GetMaterial(slot)));
        if (material != nullptr && std::find(materials.begin(), materials.end(), material) == materials.end())
            materials.push_back(material);
        return material;
    }
    // Plays the only clip of a new component and samples it at time `at`.
    Animation* PlayAt(GameObject& go, AnimationClip* clip, float at)
    {
        Animation* animation = AddAnimation(go, {clip});
        animation->Play(clip->GetObjectName(), kStopSameLayer);
        // The time is set after Play and just before Sample, which evaluates the pose at that time
        // without advancing any clock.
        animation->GetState(clip->GetObjectName())->SetTime(at);
        animation->Sample();
        return animation;
    }
    std::vector<Material*> materials;
};

TEST_F(AnimationBinding, KeyHashIsTheElfHashOfPathAndAttributeAroundFour)
{
    // ELF hash of "a" is 0x61; of "b" 0x62: 0x61 ^ 4 ^ 0x62 = 7.
    EXPECT_EQ(AnimationBindingKeyHash("a", "b"), 7);
    // 0 and 1 are the map's empty and deleted marks: they become 2.
    EXPECT_EQ(AnimationBindingKeyHash("", "\x04"), 2);
    // Here 5 ^ 4 ^ 0 = 1, the deleted mark; the check before it gives 0 ^ 4 ^ 4 = 0, the empty
    // mark.
    EXPECT_EQ(AnimationBindingKeyHash("\x05", ""), 2);
    // Bytes count as signed: 0xFF adds -1 (0xFFFFFFFF, its top nibble folded in and cleared);
    // taken unsigned it would give 0xFF ^ 4.
    EXPECT_EQ(AnimationBindingKeyHash("\xFF", ""), static_cast<int32_t>(0x0FFFFF0Fu ^ 4u));
}

TEST_F(AnimationBinding, TheKeyMapNumbersDistinctKeysAndGrowsPastHalfFull)
{
    // Room for 4 keys is asked for, yet the table starts at 32 buckets.
    AnimationBindingKeyMap map(4);
    EXPECT_EQ(map.BucketCount(), 32);
    std::vector<std::string> paths;
    // The list is complete before the first key is built, since a later push_back could move the
    // strings and invalidate the c_str() pointers handed to the keys.
    for (int i = 0; i < 40; ++i)
        paths.push_back("node" + std::to_string(i));
    for (int i = 0; i < 40; ++i)
    {
        const AnimationBindingKey key{paths[i].c_str(), 4, "m_LocalPosition", nullptr,
                                      AnimationBindingKeyHash(paths[i].c_str(), "m_LocalPosition")};
        // Indices are given out in order of first insertion, and they must survive the table
        // growing in the middle of this loop.
        EXPECT_EQ(map.Insert(key), i);
        EXPECT_EQ(map.Insert(key), i) << "a key met again keeps its index";
    }
    EXPECT_EQ(map.Count(), 40);
    // 40 keys are more than half of 32 and more than half of 64, so 128 is the first power of two
    // that they fill to less than half.
    EXPECT_EQ(map.BucketCount(), 128);
    for (int i = 0; i < 40; ++i)
    {
        const AnimationBindingKey key{paths[i].c_str(), 4, "m_LocalPosition", nullptr,
                                      AnimationBindingKeyHash(paths[i].c_str(), "m_LocalPosition")};
        EXPECT_EQ(map.Find(key), i);
        // The copy keeps the hash, which takes no class into account, so only comparing the class
        // ID itself can tell the two keys apart.
        AnimationBindingKey otherClass = key;
        otherClass.classID = 21;
        EXPECT_EQ(map.Find(otherClass), -1);
    }
}

TEST_F(AnimationBinding, MaterialAttributesSetSlotPropertiesOnlyWhereTheSlotExists)
{
    const int32_t color = FastPropertyName::IndexOf("_Color");
    const int32_t mainTex = FastPropertyName::IndexOf("_MainTex");
    const int32_t glow = FastPropertyName::IndexOf("_Glow");
    struct Case
    {
        const char* attribute;
        int slots;
        int slot;            // slot expected to change, -1 none
        // The digit is a component index: 0 to 3 for r, g, b, a in a colour, and scale x, scale y,
        // offset x, offset y for a texture.
        const char* expect;  // what changes
    };
    // A "[1]." prefix selects the slot, and without one slot 0 is meant. The second row asks for
    // slot 1 of a renderer that has only slot 0, so nothing may change.
    const Case cases[] = {
        {"[1]._Color.a", 2, 1, "color3"},
        {"[1]._Color.a", 1, -1, "nothing"},
        {"_Color.r", 1, 0, "color0"},
        {"_MainTex.offset.y", 1, 0, "st3"},
        {"_MainTex.scale.x", 1, 0, "st0"},
        {"_Glow", 1, 0, "float"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attribute) + " on " + std::to_string(c.slots) + " slots");
        GameObject& go = Make("lit");
        Renderer* renderer = RendererWithSlots(go, c.slots);
        AnimationClip* clip = NewClip("tint");
        clip->AddFloatCurve("", c.attribute, kClassID_Material, Line(0.0f, 0.25f, 1.0f, 0.25f));
        Animation* animation = PlayAt(go, clip, 0.5f);
        // One target is listed even in the row whose slot does not exist.
        ASSERT_EQ(animation->BoundTargets().size(), 1u);
        const int type = animation->BoundTargets()[0].type;
        EXPECT_EQ(renderer->GetMaterialCount(), c.slots) << "writing never adds slots";
        for (int slot = 0; slot < c.slots; ++slot)
        {
            // Fetched after sampling, so this is the material the renderer uses now and not
            // necessarily the one it was given.
            Material* material = SlotMaterial(*renderer, slot);
            ASSERT_NE(material, nullptr);
            const bool changed = slot == c.slot;
            const std::string expect = changed ? c.expect : "nothing";
            const OlvexPropertySheet& values = material->GetSavedProperties();
            const ColorRGBA tint = values.m_Colors.at(color);
            const OlvexTexEnv& st = values.m_TexEnvs.at(mainTex);
            // Exactly the one value named changes; the rest keep the stored ones.
            EXPECT_EQ(tint.a, expect == "color3" ? 0.25f : 0.5f);
            EXPECT_EQ(tint.r, expect == "color0" ? 0.25f : 0.5f);
            EXPECT_EQ(tint.g, 0.5f);
            EXPECT_EQ(st.m_Offset.y, expect == "st3" ? 0.25f : 0.0f);
            EXPECT_EQ(st.m_Scale.x, expect == "st0" ? 0.25f : 1.0f);
            EXPECT_EQ(st.m_Scale.y, 1.0f);
            EXPECT_EQ(values.m_Floats.at(glow), expect == "float" ? 0.25f : 0.5f);
            // Writing takes the renderer's own copy of the slot's material; other slots keep theirs.
            EXPECT_EQ(material->GetInstanceOwnerID() != 0, changed);
        }
        // The packed type carries the binding kind at the bottom, the property index from bit 4
        // and the component from bit 28. Alpha and offset y are both component 3; the slot is not
        // part of the expected value.
        if (std::string(c.expect) == "color3")
            EXPECT_EQ(type, kBindMaterialVectorComponent | (3 << 28) | (color << 4));
        if (std::string(c.expect) == "st3")
            EXPECT_EQ(type, kBindMaterialScaleOffset | (3 << 28) | (mainTex << 4));
    }
}

TEST_F(AnimationBinding, ActiveFlagFollowsTheValueAroundAThousandth)
{
    // The sign is ignored: 0.0005 is below 0.001 and switches off, while 0.002 and -0.002 both
    // switch on.
    for (const auto& [value, active] : {std::pair{0.0005f, false}, {0.002f, true}, {-0.002f, true}})
    {
        SCOPED_TRACE(value);
        GameObject& root = Make("root");
        GameObject& child = Make("child", &root);
        // Starting from the opposite state makes the check pass only if sampling really wrote the
        // flag.
        child.SetActive(!active);
        AnimationClip* clip = NewClip("blink");
        clip->AddFloatCurve("child", "m_IsActive", kClassID_GameObject, Line(0.0f, value, 1.0f, value));
        PlayAt(root, clip, 0.5f);
        EXPECT_EQ(child.IsActive(), active);
    }
}

TEST_F(AnimationBinding, TwoClipsOnOneTargetShareItAndEachStateKeepsItsOwnCurve)
{
    GameObject& root = Make("root");
    Make("arm", &root);
    AnimationClip* left = NewClip("left");
    left->AddPositionCurve("arm", Constant3(Vector3f(2, 0, 0)));
    AnimationClip* right = NewClip("right");
    right->AddPositionCurve("arm", Constant3(Vector3f(0, 2, 0)));
    right->AddScaleCurve("arm", Constant3(Vector3f(3, 3, 3)));
    Animation* animation = AddAnimation(root, {left, right});
    // Only "left" is played, yet the scale that only "right" animates is expected among the
    // targets: binding covers the clips of all states, not just the playing ones.
    animation->Play("left", kStopSameLayer);
    animation->Sample();
    ASSERT_EQ(animation->BoundTargets().size(), 2u) << "position shared, scale its own";
    AnimationState* leftState = animation->GetState("left");
    AnimationState* rightState = animation->GetState("right");
    // The position's index is searched for, so the test does not depend on the order in which
    // targets are bound.
    int position = -1;
    for (size_t i = 0; i < animation->BoundTargets().size(); ++i)
        if (animation->BoundTargets()[i].type == kBindLocalPosition)
            position = static_cast<int>(i);
    ASSERT_GE(position, 0);
    // Curve tables are indexed by bound target and point at the clip's own curve, so addresses are
    // compared rather than values.
    EXPECT_EQ(leftState->GetCurveTable()[position], &left->PositionCurves()[0].curve);
    EXPECT_EQ(rightState->GetCurveTable()[position], &right->PositionCurves()[0].curve);
    // With two targets, 1 - position is the scale's index. A null entry there means that this
    // state has no curve for that target.
    EXPECT_EQ(leftState->GetCurveTable()[1 - position], nullptr);
}

TEST_F(AnimationBinding, CurvesOnMissingPathsOrAttributesStayUnboundSilentlyAndTheOthersAnimate)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    AnimationClip* clip = NewClip("mixed");
    clip->AddPositionCurve("leg", Constant3(Vector3f(9, 9, 9)));
    clip->AddPositionCurve("arm", Constant3(Vector3f(1, 2, 3)));
    clip->AddFloatCurve("arm", "m_Nothing", kClassID_Transform, Line(0.0f, 1.0f, 1.0f, 1.0f));
    clip->AddFloatCurve("arm", "m_Enabled", kClassID_Light, Line(0.0f, 1.0f, 1.0f, 1.0f));
    // Created before the component is played, so that any message logged while binding would be
    // caught.
    EntryLog log;
    Animation* animation = PlayAt(root, clip, 0.5f);
    EXPECT_TRUE(log.entries.empty());
    int bound = 0;
    // Entries of type kBindNone are skipped, so the count holds whether or not unbound curves are
    // kept in the list.
    for (const BoundTarget& target : animation->BoundTargets())
        bound += target.type != kBindNone ? 1 : 0;
    EXPECT_EQ(bound, 1);
    const Vector3f position = TransformOf(arm).GetLocalPosition();
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.z, 3.0f);
}

TEST_F(AnimationBinding, OnlyTheTopmostAnimatedTransformsAreNotified)
{
    GameObject& root = Make("root");
    GameObject& child = Make("child", &root);
    Make("grandchild", &child);
    AnimationClip* clip = NewClip("turns");
    QuaternionCurve turn;
    turn.AddKey(QuaternionCurve::Keyframe(0.0f, Quaternionf(0, 0, 0, 1)));
    clip->AddRotationCurve("child", turn);
    clip->AddRotationCurve("child/grandchild", turn);
    Animation* animation = PlayAt(root, clip, 0.0f);
    // Both transforms are rotated, but the grandchild lies below the child, so the child alone
    // stands for the whole branch.
    EXPECT_EQ(animation->TouchedTransforms(), (std::vector<Transform*>{&TransformOf(child)}));
    // Only rotations were animated, so the mask holds the rotation bit and nothing for position or
    // scale.
    EXPECT_EQ(animation->TouchedChannels(), 0x2);
}

TEST_F(AnimationBinding, FieldsOfAComponentBindThroughItsTypeTree)
{
    GameObject& go = Make("field");
    auto* camera = static_cast<Camera*>(Add(go, kClassID_Camera));
    // The camera must start enabled, or the last check would prove nothing.
    ASSERT_TRUE(camera->GetEnabled());
    AnimationClip* clip = NewClip("fields");
    clip->AddFloatCurve("", "m_Depth", kClassID_Camera, Line(0.0f, 0.0f, 1.0f, 2.0f));
    clip->AddFloatCurve("", "m_BackGroundColor.g", kClassID_Camera, Line(0.0f, 0.5f, 1.0f, 0.5f));
    clip->AddFloatCurve("", "m_Enabled", kClassID_Camera, Line(0.0f, 0.0f, 1.0f, 0.0f));
    clip->AddFloatCurve("", "m_TargetTexture", kClassID_Camera, Line(0.0f, 0.0f, 1.0f, 0.0f));
    Animation* animation = PlayAt(go, clip, 0.75f);
    int types = 0;
    // Collecting types as bits makes the check independent of order and of repeats, such as depth
    // and the colour's green both binding as floats. The shift suits only small type values, not
    // the packed material ones.
    for (const BoundTarget& target : animation->BoundTargets())
        types |= 1 << target.type;
    EXPECT_EQ(types, (1 << kBindFloat) | (1 << kBindBool) | (1 << kBindNone)) << "a texture reference is not bindable";
    // The depth line runs from 0 to 2 over one second, so at 0.75 it gives 1.5.
    EXPECT_FLOAT_EQ(camera->GetDepth(), 1.5f);
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().g, 0.5f);
    EXPECT_FALSE(camera->GetEnabled()) << "the enabled byte, as a flag field";
}

TEST_F(AnimationBinding, ADestroyedTargetMakesTheNextSampleRebind)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    AnimationClip* clip = NewClip("reach");
    clip->AddPositionCurve("arm", Constant3(Vector3f(4, 0, 0)));
    Animation* animation = PlayAt(root, clip, 0.0f);
    ASSERT_EQ(animation->BoundTargets()[0].type, kBindLocalPosition);
    DestroyObjectImmediateChecked(&arm, 0);
    // The new object takes the same name under the same parent, so the path "arm" resolves again,
    // but to a different transform.
    GameObject& again = Make("arm", &root);
    animation->Sample();
    ASSERT_EQ(animation->BoundTargets().size(), 1u);
    // The target must be the new transform; the list built by the first sample still named the
    // destroyed one.
    EXPECT_EQ(animation->BoundTargets()[0].targetObject, &TransformOf(again));
    EXPECT_EQ(TransformOf(again).GetLocalPosition().x, 4.0f);
}
} // namespace
