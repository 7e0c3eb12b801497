// Materials: which writes reach the drawing sheet and which the saved maps, the colour curve of
// declared colours, queues, keywords, private copies, property copies and pass set-up.

#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <cmath>

namespace
{
// The four declarations cover the kinds the cases below tell apart: a Color, which the curve
// converts, a Vector, which it leaves alone, a Float whose default 0.25 shows whether a value came
// from the shader or from a write, and a texture, which brings a derived "_MainTex_ST" vector with
// it. Several tests compare against these defaults, so changing one changes their expected
// numbers.
const char* const kProperties = "_Color (\"Tint\", Color) = (1, 1, 1, 1)"
                                " _Clip (\"Clip\", Vector) = (0, 0, 0, 0)"
                                " _Cut (\"Cut\", Float) = 0.25"
                                " _MainTex (\"Tex\", 2D) = \"white\" {}";
} // namespace

// SetShader writes the shader's queue into the material's custom queue, so from then on the
// material holds a number of its own and stops following the shader. A negative custom queue means
// "no override" and brings the shader's current queue back.
TEST_F(MaterialTest, SetShaderCopiesTheQueueUntilTheOverrideIsCleared)
{
    Shader* shader = MakeShader(MaterialTestShaderText("Queued", kProperties, "Tags { \"Queue\" = \"Transparent\" }"));
    Material* material = MakeMaterial(nullptr);
    EXPECT_EQ(material->RenderQueue(), 4000) << "without a shader the error shader's queue applies";
    material->SetShader(shader);
    // The getter of the override itself already answers 3000, the number of "Transparent",
    // although nobody called SetCustomRenderQueue.
    EXPECT_EQ(material->GetCustomRenderQueue(), 3000);

    // The shader changes its queue: the material keeps the value it copied ...
    ASSERT_TRUE(shader->SetSourceAndParse(
        MaterialTestShaderText("Queued", kProperties, "Tags { \"Queue\" = \"Geometry+5\" }")));
    EXPECT_EQ(material->RenderQueue(), 3000);
    // ... until the override is cleared.
    material->SetCustomRenderQueue(-1);
    // "Geometry" stands for 2000, so "Geometry+5" gives 2005, the queue of the second parse.
    EXPECT_EQ(material->RenderQueue(), 2005);
    material->SetCustomRenderQueue(-7000);
    EXPECT_EQ(material->RenderQueue(), 2005) << "any negative override defers to the shader";

    // The stored reference and the shader used for drawing part ways here: the reference becomes
    // instance ID 0, while ShaderOrDefault answers the error shader, so code that draws still has
    // a shader to work with.
    material->SetShader(nullptr);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 0);
    EXPECT_EQ(material->ShaderOrDefault(), m_Error);
}

// A material keeps values in two places, the sheet that is drawn and the maps that are saved. A
// write to a declared name lands in both, a write to an undeclared name in the sheet alone, and
// the difference shows once the sheet is built again.
TEST_F(MaterialTest, WritesReachTheMapsOnlyForDeclaredNames)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Values", kProperties)));
    // Held by reference, so the checks after each write below look at the live maps and not at a
    // snapshot.
    const OlvexPropertySheet& saved = material->GetSavedProperties();
    // Building the sheet filled the maps with the shader's defaults.
    ASSERT_EQ(saved.m_Floats.count(Name("_Cut")), 1u);
    EXPECT_EQ(saved.m_Floats.at(Name("_Cut")), 0.25f);
    ASSERT_EQ(saved.m_Colors.count(Name("_Color")), 1u);
    EXPECT_EQ(saved.m_Colors.count(Name("_MainTex_ST")), 0u) << "derived texture vectors are not saved";
    EXPECT_EQ(saved.m_TexEnvs.count(Name("_MainTex")), 1u);

    material->SetFloat(Name("_Cut"), 0.5f);
    material->SetFloat(Name("_Undeclared"), 3.0f);
    material->SetColor(Name("_Loose"), ColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(saved.m_Floats.at(Name("_Cut")), 0.5f);
    EXPECT_EQ(saved.m_Floats.count(Name("_Undeclared")), 0u);
    EXPECT_EQ(saved.m_Colors.count(Name("_Loose")), 0u);
    EXPECT_EQ(material->GetFloat(Name("_Undeclared")), 3.0f) << "the sheet draws it";
    EXPECT_EQ(material->GetColor(Name("_Loose")), ColorRGBA(1, 2, 3, 4));
    // HasProperty answers from the sheet, so an undeclared name counts as present for as long as
    // the current sheet lives.
    EXPECT_TRUE(material->HasProperty(Name("_Undeclared")));

    // A rebuild starts from the maps: what was never saved is gone, what was saved stays.
    material->AwakeAfterLoad(0);
    EXPECT_FALSE(material->HasProperty(Name("_Undeclared")));
    // A missing name is not an error for the getters: a float reads 0, a colour reads as a default
    // ColorRGBA and a texture as null.
    EXPECT_EQ(material->GetFloat(Name("_Undeclared")), 0.0f);
    EXPECT_EQ(material->GetColor(Name("_Loose")), ColorRGBA());
    // The saved 0.5 wins over the shader's default of 0.25 when the sheet is filled again.
    EXPECT_EQ(material->GetFloat(Name("_Cut")), 0.5f);
    EXPECT_EQ(material->GetTexture(Name("_Nothing")), nullptr);
}

// The sheet holds converted numbers and the maps hold the ones that were set. Conversion needs
// both a linear colour space and a name declared as Color, and each row below but the first takes
// one of these conditions away.
TEST_F(MaterialTest, DeclaredColoursGoThroughTheCurveInLinearSpace)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Colours", kProperties)));
    // The sRGB curve at 0.5: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    const float linearHalf = 0.21404114f;
    struct Case
    {
        int colorSpace;
        const char* property;
        float stored; // red in the sheet after setting 0.5
    } cases[] = {
        {1, "_Color", linearHalf},
        {1, "_Clip", 0.5f},  // a vector is never converted
        {1, "_Fresh", 0.5f}, // neither is a name the shader does not declare
        {0, "_Color", 0.5f},
    };
    for (const Case& c : cases)
    {
        // The write and the read back have to run in the same colour space. In space 1 the sheet
        // holds 0.214 for "_Color" and GetColor applies the inverse curve to give 0.5 again; a
        // switch between the two calls would return a different number.
        SetColorSpaceSource(c.colorSpace == 1 ? [] { return 1; } : [] { return 0; });
        material->SetColor(Name(c.property), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        // This looks at the stored numbers themselves, which GetColor would hide by converting
        // them back.
        const std::vector<float> drawn = SheetVector(*material, c.property);
        ASSERT_EQ(drawn.size(), 4u) << c.property;
        EXPECT_NEAR(drawn[0], c.stored, 1e-5f) << c.property << " space " << c.colorSpace;
        EXPECT_EQ(drawn[3], 0.5f) << "alpha is never converted by a colour write";
        const ColorRGBA read = material->GetColor(Name(c.property));
        EXPECT_NEAR(read.r, 0.5f, 1e-5f) << c.property;
        EXPECT_EQ(read.a, 0.5f);
    }
    // The saved value is the one that was set, not the converted one.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(Name("_Color")).r, 0.5f);

    // Below zero the inverse curve answers zero, not a negative gamma value.
    SetColorSpaceSource([] { return 1; });
    // Red goes through the curve and back and ends at 0, while alpha skips both directions and
    // keeps its sign.
    material->SetColor(Name("_Color"), ColorRGBA(-0.5f, 0.5f, 0.5f, -0.5f));
    EXPECT_EQ(material->GetColor(Name("_Color")).r, 0.0f);
    EXPECT_EQ(material->GetColor(Name("_Color")).a, -0.5f) << "alpha is not converted";

    // The component setter converts whatever the component, alpha included.
    SetColorSpaceSource([] { return 1; });
    // Component 3 is alpha. SetColor stores alpha as given, but this setter puts 0.5 through the
    // curve and stores 0.214, so the two calls are not interchangeable for a declared colour.
    material->SetColorComponent(Name("_Color"), 3, 0.5f);
    EXPECT_NEAR(SheetVector(*material, "_Color")[3], linearHalf, 1e-5f);
    // The sheet has no "_Other" yet, so the call adds a vector of zeros and fills component 2
    // alone.
    material->SetColorComponent(Name("_Other"), 2, 0.5f);
    EXPECT_EQ(SheetVector(*material, "_Other"), (std::vector<float>{0, 0, 0.5f, 0})) << "added unconverted";
}

// The text is derived from the keyword set in alphabetical order, not in the order of the calls,
// so two materials with equal sets have equal text.
TEST_F(MaterialTest, KeywordTextStaysSortedAndChangesOnlyWithTheSet)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Keywords", kProperties)));
    material->EnableKeyword("ZETA");
    material->EnableKeyword("ALPHA");
    EXPECT_EQ(material->GetShaderKeywordsText(), "ALPHA ZETA");
    // Taken by value, so the comparison after the repeated enable sets two separate states against
    // each other.
    const ShaderKeywordSet before = material->GetShaderKeywordSet();
    material->EnableKeyword("ALPHA");
    EXPECT_EQ(material->GetShaderKeywordsText(), "ALPHA ZETA");
    EXPECT_EQ(material->GetShaderKeywordSet(), before);
    material->DisableKeyword("ZETA");
    // Disabling a keyword that is not in the set leaves the others as they are.
    material->DisableKeyword("NEVER_SET");
    EXPECT_EQ(material->GetShaderKeywordsText(), "ALPHA");
    std::vector<std::string> names;
    material->GetShaderKeywords(names);
    EXPECT_EQ(names, std::vector<std::string>{"ALPHA"});
}

// A renderer that changes its material must not change the one it shares with others. The copy
// takes over shader, values and keywords, gets a sheet of its own and records its owner's ID.
TEST_F(MaterialTest, InstanceForOwnerIsOneNamedCopyPerOwner)
{
    Material* shared = MakeMaterial(MakeShader(MaterialTestShaderText("Inst", kProperties)));
    shared->SetObjectName("Atlas");
    shared->SetFloat(Name("_Cut"), 0.75f);
    shared->EnableKeyword("CLIP");
    Material* owner = MakeMaterial(nullptr); // any object stands for the renderer

    Material* copy = Material::GetInstanceForOwner(shared, *owner, 0);
    // The copy did not come from MakeMaterial, so the test adds it to the fixture's list itself.
    m_Materials.push_back(copy);
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetObjectName(), "Atlas (Instance)");
    EXPECT_EQ(copy->GetInstanceOwnerID(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetShaderPPtr(), shared->GetShaderPPtr());
    EXPECT_EQ(copy->GetShaderKeywordsText(), "CLIP");
    // Handing the owner its own copy must not yield a copy of the copy, otherwise repeated
    // requests would pile up materials and lengthen the name with each one.
    EXPECT_EQ(Material::GetInstanceForOwner(copy, *owner, 0), copy) << "the owner's copy is returned unchanged";

    copy->SetFloat(Name("_Cut"), 0.125f);
    EXPECT_EQ(shared->GetFloat(Name("_Cut")), 0.75f) << "the copy has a sheet of its own";
    EXPECT_EQ(copy->GetFloat(Name("_Cut")), 0.125f);
    EXPECT_NE(copy->GetPropertySheet(), shared->GetPropertySheet());
}

// The values, the queue and the set of names in the sheet come from the source, while the shader
// reference stays the target's. The target can therefore lack a property that its own shader
// declares.
TEST_F(MaterialTest, CopyingPropertiesKeepsTheShaderButTakesTheLayout)
{
    Shader* mine = MakeShader(MaterialTestShaderText("Mine", "_Own (\"o\", Float) = 1"));
    Shader* theirs = MakeShader(MaterialTestShaderText("Theirs", kProperties));
    Material* target = MakeMaterial(mine);
    Material* source = MakeMaterial(theirs);
    source->SetFloat(Name("_Cut"), 0.5f);
    source->SetCustomRenderQueue(2500);
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShaderPPtr(), PPtr<Shader>(mine));
    EXPECT_EQ(target->GetFloat(Name("_Cut")), 0.5f);
    // "_Own" is declared by the shader the target still has, yet it is gone because the source's
    // sheet replaced the whole layout and was not merged into it.
    EXPECT_FALSE(target->HasProperty(Name("_Own")));
    EXPECT_EQ(target->RenderQueue(), 2500);
    // The hashes were computed from the values just replaced, so they have to be computed again
    // before they are used.
    EXPECT_TRUE(target->AreHashesStale());
    target->SetFloat(Name("_Cut"), 0.125f);
    EXPECT_EQ(source->GetFloat(Name("_Cut")), 0.5f) << "the copied sheet is not shared";
}

// During pass set-up the material's keywords are combined with the caller's, and afterwards the
// caller's set must be exactly what it was. Otherwise "MATERIAL_ONLY" would leak into whatever is
// drawn next with the same state.
TEST_F(MaterialTest, SetPassCountsOneAndRestoresTheCallersKeywords)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Pass", kProperties)));
    material->EnableKeyword("MATERIAL_ONLY");
    GlobalShaderState state;
    state.keywords.Enable(ShaderKeywordMap::Create("CALLER"));
    // A copy, since the set-up below works on the state object itself.
    const ShaderKeywordSet callers = state.keywords;
    const int before = CountCalls("CountSetPass");

    material->SetPassByIndex(0, &state, 0);
    EXPECT_EQ(CountCalls("CountSetPass"), before + 1);
    EXPECT_EQ(state.keywords, callers);
    // A successful set-up leaves the pass cache up to date.
    EXPECT_FALSE(material->IsPassCacheDirty());
    // The shader has a single pass, so index 1 is out of range: the call answers null and is not
    // counted.
    EXPECT_EQ(material->SetPassByIndex(1, &state, 0), nullptr) << "no such pass";
    EXPECT_EQ(CountCalls("CountSetPass"), before + 1);
}

// The material watches the properties that its shader's render state reads. Here "Blend [_Src]
// Zero" makes "_Src" one of them, so a write to it marks the hashes stale, while "_Other" can
// change freely.
TEST_F(MaterialTest, StateValueWritesMakeTheHashesStale)
{
    Material* material = MakeMaterial(MakeShader(
        MaterialTestShaderText("State", "_Src (\"s\", Float) = 1 _Other (\"x\", Float) = 0", "", "Blend [_Src] Zero")));
    ASSERT_FALSE(material->AreHashesStale());
    material->SetFloat(Name("_Other"), 4);
    EXPECT_FALSE(material->AreHashesStale()) << "not a state property";
    const int32_t hash = material->GetStateValuesHash();
    material->SetFloat(Name("_Src"), 5);
    EXPECT_TRUE(material->AreHashesStale());
    GlobalShaderState state;
    // Setting up a pass computes stale hashes again. With "_Src" now 5 instead of 1 the state
    // differs, and so must the hash.
    material->SetPassByIndex(0, &state, 0);
    EXPECT_FALSE(material->AreHashesStale());
    EXPECT_NE(material->GetStateValuesHash(), hash);

    // The watched names follow the shader: another shader's state reads the other property.
    material->SetShader(MakeShader(
        MaterialTestShaderText("Swapped", "_Src (\"s\", Float) = 1 _Other (\"x\", Float) = 0", "", "Blend [_Other] Zero")));
    // This clears the staleness left by the shader change, so the two writes below are judged on
    // their own.
    material->SetPassByIndex(0, &state, 0);
    ASSERT_FALSE(material->AreHashesStale());
    material->SetFloat(Name("_Src"), 6);
    EXPECT_FALSE(material->AreHashesStale()) << "no longer a state property";
    material->SetFloat(Name("_Other"), 3);
    EXPECT_TRUE(material->AreHashesStale());
}

// The pass reads no property in its render state, so the link from "_CasterTint" to the hashes has
// to come from the names the device reports for the caster's programs.
TEST_F(MaterialTest, NamesTheDeviceFindsInTheShadowCasterMakeTheHashesStale)
{
    const std::string text =
        "Shader \"Caster\" { Properties { _CasterTint (\"t\", Vector) = (1,1,1,1) _Other (\"x\", Float) = 0 } "
        "SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } "
        "Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLEScaster\" } } "
        "Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }";
    InstallPropertySheetLookups(); // the hash reads the values as the engine's entry installs them
    Material* material = MakeMaterial(MakeShader(text));
    GlobalShaderState state;
    // The set-up comes before the first check, so the writes below start from fresh hashes.
    material->SetPassByIndex(0, &state, 0);
    ASSERT_FALSE(material->AreHashesStale());
    material->SetFloat(Name("_Other"), 2);
    EXPECT_FALSE(material->AreHashesStale()) << "the caster does not read it";
    const int32_t hash = material->GetShadowStateHash();
    material->SetColor(Name("_CasterTint"), ColorRGBA(0.5f, 0.25f, 0, 1));
    EXPECT_TRUE(material->AreHashesStale());
    // The hash is compared after another set-up, because until then it may still describe the old
    // tint.
    material->SetPassByIndex(0, &state, 0);
    EXPECT_NE(material->GetShadowStateHash(), hash) << "casters sort by their current values";
}

// Resetting materials throws away cached work, so an empty queue must cost nothing. With a shader
// queued, both the hashes and the pass cache have to be built again.
TEST_F(MaterialTest, ShaderFixupsResetMaterialsOnlyWhenSomethingWasQueued)
{
    Shader* shader = MakeShader(MaterialTestShaderText("Fix", kProperties));
    Material* material = MakeMaterial(shader);
    GlobalShaderState state;
    material->SetPassByIndex(0, &state, 0);
    ASSERT_FALSE(material->AreHashesStale());

    Shader::ApplyQueuedFixups();
    EXPECT_FALSE(material->AreHashesStale()) << "nothing queued: no reset";
    EXPECT_FALSE(material->IsPassCacheDirty());

    Shader::QueueSetToDefault(shader);
    Shader::ApplyQueuedFixups();
    EXPECT_TRUE(material->AreHashesStale());
    EXPECT_TRUE(material->IsPassCacheDirty());
    material->SetPassByIndex(0, &state, 0);
    EXPECT_FALSE(material->AreHashesStale());
}

// A material loaded with its shader may wake before the shader is parsed: its first sheet comes
// from the placeholder model and holds nothing. Once the shader parses, the next use rebuilds the
// sheet from the saved maps, so stored textures and values reach the passes.
TEST_F(MaterialTest, ASheetBuiltBeforeItsShaderParsedFollowsTheParsedShader)
{
    // An empty source stands for a shader that is loaded but not parsed yet.
    Shader* late = MakeShader("");
    // These saved maps are the one place that holds the stored values until the shader parses.
    // Scale, offset and 0.75 all differ from the defaults, so a rebuild that missed them would
    // show.
    OlvexPropertySheet stored;
    OlvexTexEnv env;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    stored.m_TexEnvs.emplace(Name("_MainTex"), env);
    stored.m_Floats.emplace(Name("_Cut"), 0.75f);
    Material* material = Material::CreateStored("Stored", PPtr<Shader>(late), stored);
    m_Materials.push_back(material);
    material->AwakeAfterLoad(0);
    ASSERT_NE(material->GetPropertySheet(), nullptr);
    ASSERT_EQ(SheetVector(*material, "_MainTex_ST"), std::vector<float>()) << "the placeholder declares nothing";

    // Parsing another shader changes nothing for this one.
    material->SetFloat(Name("_Undeclared"), 9.0f);
    // The undeclared 9 serves as a marker: it lives in the sheet and not in the maps, so a rebuild
    // would erase it.
    MakeShader(MaterialTestShaderText("Other", kProperties));
    EXPECT_EQ(material->GetFloat(Name("_Undeclared")), 9.0f) << "an unrelated parse does not rebuild";

    ASSERT_TRUE(late->SetSourceAndParse(MaterialTestShaderText("Late", kProperties)));
    GlobalShaderState state;
    // Setting up the pass is the use that notices the parse and rebuilds the sheet before the pass
    // reads it.
    EXPECT_NE(material->SetPassByIndex(0, &state, 0), nullptr);
    // The "_ST" vector holds the scale in x and y and the offset in z and w.
    EXPECT_EQ(SheetVector(*material, "_MainTex_ST"), (std::vector<float>{2.0f, 3.0f, 0.5f, 0.25f}));
    EXPECT_EQ(SheetFloat(*material, "_Cut"), 0.75f);
    EXPECT_EQ(material->GetColor(Name("_Color")), ColorRGBA(1, 1, 1, 1)) << "the parsed shader's default";

    // Later writes stay with the rebuilt sheet, and private copies keep it without rebuilding.
    material->SetFloat(Name("_Cut"), 0.5f);
    // The copy starts with empty maps. A rebuild from those would give the default 0.25 for "_Cut"
    // and lose the scale and offset, which is what the next checks would catch.
    Material* copy = Material::CreateStored("Copy", PPtr<Shader>(late), OlvexPropertySheet());
    m_Materials.push_back(copy);
    copy->CopyPropertiesFromMaterial(*material);
    EXPECT_EQ(copy->GetFloat(Name("_Cut")), 0.5f);
    EXPECT_EQ(SheetVector(*copy, "_MainTex_ST"), (std::vector<float>{2.0f, 3.0f, 0.5f, 0.25f}));

    // A reparse that drops a property rebuilds again: the stale entry goes.
    ASSERT_TRUE(late->SetSourceAndParse(MaterialTestShaderText("Late", "_Cut (\"Cut\", Float) = 0")));
    // No pass is set up in between, so the property query itself has to notice the reparse.
    EXPECT_FALSE(material->HasProperty(Name("_MainTex")));
    EXPECT_EQ(material->GetFloat(Name("_Cut")), 0.5f) << "the saved value survives the rebuild";
}
