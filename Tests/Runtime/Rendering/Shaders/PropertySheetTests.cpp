/*
 * Checks the property sheet from its storage up to the device: grouped entries, lookups, built-in
 * values, texture records and parameter preparation. A value is written under an interned name
 * into one of two sheets, and a lookup tries the first sheet, then the second, then a default,
 * while built-in names are answered from the device's values. Texture writes also maintain derived
 * vectors, which the tests read back as raw floats. Some tests replace process-wide settings such
 * as the current device, the lookups or the default texture source, and put them back before they
 * end because later tests share them.
 */
#include "Runtime/Rendering/Shaders/PropertySheet.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tintlore;

namespace
{
// The values a sheet reads of a texture, set directly.
class StubTexture : public Texture
{
public:
    StubTexture() : Texture(kMemTexture, kCreateObjectDefault) {}
    int GetDimension() const override { return dimension; }
    bool ExtractImage(ImageBuffer&, int) const override { return false; }
    TextureID GetTextureId() const override { return textureId; }
    // The data size ends up in z and w of the "_TexelSize" vector, and the texel size set through
    // SetTexel in x and y.
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    void UnloadFromDevice(bool) override {}
    void UploadToDevice() override {}
    void SetTexel(float x, float y) { SetTexelSize(x, y); }

    // An ID of 0 means that no texture is there, so tests that need one to be found set another
    // number.
    TextureID textureId = 0;
    int dimension = kTexDim2D;
    int width = 0;
    int height = 0;
};

// The two sheets play the first and second place of a lookup. The member called global is an
// ordinary sheet passed in by hand, not the process-wide one that GlobalPropertySheet() returns.
class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name table has to exist before the first Name() call, and a test body interns its
        // names as it goes.
        FastPropertyName::StaticInitialize();
        builtins.Reset();
    }
    void TearDown() override { FastPropertyName::StaticCleanup(); }

    static int32_t Name(const char* text) { return FastPropertyName::IndexOf(text); }

    PropertySheet sheet{kMemShader};
    PropertySheet global{kMemShader};
    BuiltinParamValues builtins;
};
} // namespace

// Entries are kept in one array sorted into ranges by kind, so a search for a float looks at the
// floats alone. Adding an entry can therefore shift the index of others, while the offsets of
// their values stay put.
TEST_F(PropertySheetTest, EntriesStayGroupedByKindAndOverwrite)
{
    sheet.SetFloat(Name("_A"), 1.0f);
    sheet.SetFloat(Name("_B"), 2.0f);
    const float matrix[16] = {7};
    sheet.SetMatrix(Name("_M"), matrix);
    const float vector[4] = {1, 2, 3, 4};
    sheet.SetVector(Name("_V"), vector);
    // The name exists already, so its value is replaced and the count stays at 4.
    sheet.SetFloat(Name("_A"), 5.0f);

    EXPECT_EQ(sheet.EntryCount(), 4);
    // Two floats take entries 0 and 1, the vector 2 and the matrix 3, and the remaining kinds are
    // empty. The last number is the end of the last range, which is why the loop runs up to and
    // including the kind count.
    const int starts[] = {0, 2, 3, 4, 4, 4};
    for (int kind = 0; kind <= kPropertyKindCount; ++kind)
        EXPECT_EQ(sheet.RangeStart(kind), starts[kind]) << kind;
    EXPECT_EQ(sheet.NameAt(0), Name("_A"));
    // The vector was added after the matrix but stands before it, because the order of kinds
    // decides and not the order of the calls.
    EXPECT_EQ(sheet.NameAt(2), Name("_V"));
    EXPECT_EQ(sheet.NameAt(3), Name("_M"));
    // Values added later keep earlier offsets; the overwrite changed the first value only.
    float read = 0;
    std::memcpy(&read, sheet.ValueAt(sheet.FindFloat(Name("_A"))), 4);
    EXPECT_EQ(read, 5.0f);
    EXPECT_EQ(std::memcmp(sheet.ValueAt(sheet.FindVector(Name("_V"))), vector, 16), 0);
    EXPECT_EQ(std::memcmp(sheet.ValueAt(sheet.FindMatrix(Name("_M"))), matrix, 64), 0);
    EXPECT_EQ(sheet.FindFloat(Name("_V")), -1); // kinds are separate ranges
    // FindEntry searches across kinds and gives an index, whereas the calls by kind above give a
    // value's offset.
    EXPECT_EQ(sheet.FindEntry(Name("_M")), 3);
    EXPECT_EQ(sheet.FindEntry(Name("_Nope")), -1);

    PropertySheet copy(kMemShader, sheet);
    EXPECT_EQ(copy.EntryCount(), 4);
    EXPECT_EQ(std::memcmp(copy.ValueAt(copy.FindVector(Name("_V"))), vector, 16), 0);
}

// A lookup returns a value and also a location that packs where it was found with an offset. A
// caller can thus tell a real 0 from a missing property.
TEST_F(PropertySheetTest, LookupsFallBackAndReportTheirLocation)
{
    sheet.SetFloat(Name("_Mine"), 1.5f);
    global.SetFloat(Name("_Mine"), 9.0f);
    global.SetFloat(Name("_Global"), 2.5f);
    const int32_t time = Name("_Time");
    // A built-in name carries its kind in the bits of the mask, and the rest is the slot in the
    // table.
    builtins.vectors[static_cast<uint32_t>(time) & ~kBuiltinKindMask].x = 4.0f;

    struct Case
    {
        int32_t name;
        float value;
        int source;
        int32_t offset;
    };
    // "_Mine" is in both sheets and the first one wins with 1.5 over 9. No name and an unknown
    // name both read 0 with offset -1, but they report different sources.
    const Case cases[] = {
        {Name("_Mine"), 1.5f, kLocationFirstSheet, sheet.FindFloat(Name("_Mine"))},
        {Name("_Global"), 2.5f, kLocationSecondSheet, global.FindFloat(Name("_Global"))},
        {time, 4.0f, kLocationBuiltin, 70},
        {-1, 0.0f, kLocationNoName, -1},
        {Name("_Unknown"), 0.0f, kLocationNotFound, -1},
    };
    for (const Case& c : cases)
    {
        PropertyLocation location = 0;
        EXPECT_EQ(LookupFloatProperty(&sheet, &global, builtins, c.name, &location), c.value) << c.name;
        EXPECT_EQ(LocationSource(location), c.source) << c.name;
        EXPECT_EQ(LocationOffset(location), c.offset) << c.name;
    }

    PropertyLocation location = 0;
    // The second sheet may be null. A matrix that is not found reads as identity, so elements 0
    // and 5 on the diagonal are 1, while a missing vector reads as zeros.
    const float* identity = LookupMatrixProperty(&sheet, nullptr, builtins, Name("_NoMatrix"), &location);
    EXPECT_EQ(LocationSource(location), kLocationNotFound);
    EXPECT_EQ(identity[0], 1.0f);
    EXPECT_EQ(identity[5], 1.0f);
    EXPECT_EQ(identity[1], 0.0f);
    EXPECT_EQ(LookupVectorProperty(nullptr, nullptr, builtins, Name("_NoVector"), &location)[3], 0.0f);

    // A zero buffer handle is not a value: the global sheet's handle wins.
    *reinterpret_cast<int32_t*>(sheet.AddEntry(Name("_Buf"), kPropertyBuffer, 4, 4)) = 0;
    *reinterpret_cast<int32_t*>(global.AddEntry(Name("_Buf"), kPropertyBuffer, 4, 4)) = 17;
    // With 0 taken as a value, the lookup would stop at the first sheet and hide the 17 behind it.
    EXPECT_EQ(LookupBufferProperty(&sheet, &global, Name("_Buf"), &location), 17);
    EXPECT_EQ(LocationSource(location), kLocationSecondSheet);
}

// Built-in vectors are filled from the time inputs and the colour space, and each is checked
// against numbers that can be worked out by hand.
TEST_F(PropertySheetTest, TimeAndColorSpaceBuiltins)
{
    const auto vector = [&](const char* name) {
        return builtins.vectors[static_cast<uint32_t>(Name(name)) & ~kBuiltinKindMask];
    };
    // With time 2, "_Time" is 2/20, 2, 2*2 and 3*2. The frame time of 0 is raised to 0.005, so its
    // inverse is 200 and not a division by zero, and the third input of 1 is cut to 0.2 with
    // inverse 5. "_PiTime" holds 1 to 4 times the time reduced by whole multiples of pi, for
    // example 8 - 2*pi.
    WriteTimeAndColorSpaceBuiltins(ShaderTimeInputs{2.0f, 0.0f, 1.0f, true}, builtins);
    const struct
    {
        const char* name;
        BuiltinVector expected;
    } linear[] = {
        {"_Time", {0.1f, 2, 4, 6}},
        {"olvex_DeltaTime", {0.005f, 200, 0.2f, 5}},
        {"olvex_ColorSpaceGrey", {0.21404114f, 0.21404114f, 0.21404114f, 0.5f}},
        {"olvex_ColorSpaceDielectricSpec", {0.04000205f, 0.04000205f, 0.04000205f, 1 - 0.04000205f}},
        {"_PiTime", {2.0f, 4.0f - 3.14159265f, 6.0f - 3.14159265f, 8.0f - 2 * 3.14159265f}},
    };
    for (const auto& c : linear)
    {
        const BuiltinVector got = vector(c.name);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5) << c.name;
        EXPECT_NEAR(got.w, c.expected.w, 1e-5) << c.name;
    }
    // Outside linear space the grey stays 0.5. A frame time of 0.05 lies within the limits, so its
    // inverse is plainly 20.
    WriteTimeAndColorSpaceBuiltins(ShaderTimeInputs{0.0f, 0.05f, 0.05f, false}, builtins);
    EXPECT_EQ(vector("olvex_ColorSpaceGrey").x, 0.5f);
    EXPECT_EQ(vector("olvex_ColorSpaceDouble").w, 2.0f);
    EXPECT_FLOAT_EQ(vector("olvex_DeltaTime").y, 20.0f);
}

// The device does not know the sheet type. It reaches the values through installed functions, and
// the same buffer then receives vectors from either sheet followed by the texture binding.
TEST_F(PropertySheetTest, DevicePreparesValuesThroughTheSheets)
{
    // The device's parameter preparation reads the sheets once the lookups are installed.
    InstallPropertySheetLookups();
    sheet.SetFloat(Name("_PreparedGloss"), 0.75f);
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    global.SetVector(Name("_PreparedTint"), tint);
    GpuProgramParameters parameters;
    GpuUsedNames used;
    parameters.AddVectorParam("_PreparedGloss", 0, 0, 1, -1, &used);
    parameters.AddVectorParam("_PreparedTint", 1, 0, 4, -1, &used);
    parameters.AddTextureParam("_MainTex", 2, 5, 2, &used);
    StubTexture texture;
    texture.textureId = 31;
    sheet.SetTexture(Name("_MainTex"), &texture);
    // The order matters: the first sheet is asked before the second.
    const PropertySheetSet sheets = {&sheet, &global};
    uint8_t buffer[256] = {};
    parameters.PrepareValues(&sheets, buffer, buffer, nullptr, nullptr);
    // Values are ordered by name identifier: the gloss was interned first (names of this test
    // alone, since indices live as long as the process).
    float values[8];
    // Each value takes a slot of four floats even if it is a single number, so the gloss is at 0
    // and the tint at 4 to 7.
    std::memcpy(values, buffer, sizeof(values));
    EXPECT_EQ(values[0], 0.75f);
    EXPECT_EQ(values[4], 0.1f);
    EXPECT_EQ(values[7], 0.4f);
    TextureBindingRecord binding;
    // Two slots of 16 bytes come first, so the binding starts at byte 32.
    std::memcpy(&binding, buffer + 32, sizeof(binding));
    EXPECT_EQ(binding.unit, 2);
    EXPECT_EQ(binding.sampler, 5);
    EXPECT_EQ(binding.textureId, 31u);
    // The lookups are process-wide and would otherwise stay installed for the tests that follow.
    SetPropertySheetLookups(PropertySheetLookups{});
}

// The first write of a texture adds three derived vectors next to the texture entry, and later
// changes of texture, scale or offset update them in place.
TEST_F(PropertySheetTest, FirstTextureWriteAddsItsCompanionVectors)
{
    StubTexture texture;
    texture.textureId = 42;
    texture.width = 64;
    texture.height = 32;
    texture.SetTexel(1.0f / 64, 1.0f / 32);
    sheet.SetTexture(Name("_MainTex"), &texture);

    // The companions are vectors, and the vector range stands before the texture range, so the
    // texture comes last although it caused the others.
    const char* const order[] = {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR", "_MainTex"};
    ASSERT_EQ(sheet.EntryCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sheet.NameAt(i), Name(order[i])) << order[i];
        EXPECT_EQ(sheet.FlagsAt(i), i < 3 ? 2 : 0) << order[i];
    }
    EXPECT_EQ(sheet.RangeStart(kPropertyTexture), 3);
    // This pointer is read again after the texture is cleared. That works because the calls in
    // between overwrite existing entries and add none to this sheet.
    const float* texelSize = reinterpret_cast<const float*>(sheet.ValueAt(sheet.FindVector(Name("_MainTex_TexelSize"))));
    EXPECT_EQ(texelSize[0], 1.0f / 64);
    EXPECT_EQ(texelSize[3], 32.0f);
    EXPECT_EQ(sheet.FindTextureRecord(Name("_MainTex"))->textureID, 42u);

    // Scale and offset reach the "_ST" vector; values next to 1 and 0 snap to them.
    sheet.SetTextureScale(Name("_MainTex"), 1.0000005f, 0.9999995f);
    // Snapping works on the pair and not on one number: the scale has both parts next to 1 and
    // becomes exactly 1, but here x is 0.25, so the tiny y is kept as given.
    sheet.SetTextureOffset(Name("_MainTex"), 0.25f, 1e-7f);
    const float* st = reinterpret_cast<const float*>(sheet.ValueAt(sheet.FindVector(Name("_MainTex_ST"))));
    EXPECT_EQ(st[0], 1.0f);
    EXPECT_EQ(st[1], 1.0f);
    EXPECT_EQ(st[2], 0.25f);
    EXPECT_EQ(st[3], 1e-7f);
    // The vector holds the property's scale times the texture's UV scale: 1 * 2 and 1 * 0.5.
    sheet.FindTextureRecord(Name("_MainTex"))->SetUVScale(2.0f, 0.5f);
    EXPECT_EQ(st[0], 2.0f);
    EXPECT_EQ(st[1], 0.5f);

    // Clearing keeps the entry and resets the texel size; a copy owns its own record.
    PropertySheet copy(kMemShader, sheet);
    // The copy was made before this call, so it must still show texture 42, and its record must
    // name the copy as owner, or updates would go to the wrong sheet.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(sheet.EntryCount(), 4);
    EXPECT_EQ(texelSize[3], 1.0f);
    EXPECT_EQ(sheet.FindTextureRecord(Name("_MainTex"))->textureID, 0u);
    TextureEnv* copied = copy.FindTextureRecord(Name("_MainTex"));
    EXPECT_EQ(copied->textureID, 42u);
    EXPECT_EQ(copied->owner, &copy);
}

// A texture of the wrong dimension is an error for the log but not a reason to refuse the
// assignment.
TEST_F(PropertySheetTest, MismatchedDimensionsAreReportedAndAssigned)
{
    StubTexture cube;
    cube.textureId = 7;
    cube.dimension = kTexDimCube;
    // Assigning null creates the record, which the next line needs in order to declare a
    // dimension.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    sheet.FindTextureRecord(Name("_MainTex"))->declaredDimension = kTexDim2D;
    LogCapture log;
    sheet.SetTexture(Name("_MainTex"), &cube);
    EXPECT_NE(log.All().find("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"),
              std::string::npos)
        << log.All();
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(sheet.FindTextureRecord(Name("_MainTex"))->textureID, 7u);

    // A free-standing record reports without a name; "any" accepts every dimension quietly.
    log.Clear();
    TextureEnv env(kTexDim2D, nullptr);
    env.SetTexture(cube.textureId, cube.dimension, &cube, -1);
    EXPECT_NE(log.All().find("Error assigning cubemap texture to 2D texture property: Dimensions must match"),
              std::string::npos);
    log.Clear();
    TextureEnv any(kTexDimAny, nullptr);
    any.SetTexture(cube.textureId, cube.dimension, &cube, -1);
    EXPECT_TRUE(log.All().empty());
}

// Uses a record that belongs to no sheet, so scale, offset, binding and substitution show without
// the companion vectors.
TEST_F(PropertySheetTest, TextureEnvScaleOffsetAndBinding)
{
    TextureEnv env(kTexDimNone, nullptr);
    const struct
    {
        float x, y;
        float scaleX, scaleY;
    } scales[] = {{1.0000005f, 0.9999995f, 1, 1}, {1.01f, 1, 1.01f, 1}, {1.0000005f, 3, 1.0000005f, 3}};
    // The first row snaps because both parts are next to 1. In the third, 1.0000005 survives
    // because its partner is 3.
    for (const auto& c : scales)
    {
        env.SetScale(c.x, c.y);
        EXPECT_EQ(env.scale[0], c.scaleX);
        EXPECT_EQ(env.scale[1], c.scaleY);
    }
    env.SetOffset(1e-7f, -1e-7f);
    EXPECT_EQ(env.offset[0], 0.0f);
    EXPECT_EQ(env.offset[1], 0.0f);

    // Adding 100 makes the ID show which dimension was asked for: 104 is the default for a cube,
    // taken from the declared dimension, while the record's own dimension stays 2D.
    SetDefaultTextureSource([](int dimension) { return static_cast<TextureID>(100 + dimension); });
    TextureBindingRecord binding = {};
    env.declaredDimension = kTexDimCube;
    env.MakeBinding(3, 1, &binding);
    EXPECT_EQ(binding.unit, 3);
    EXPECT_EQ(binding.sampler, 1);
    EXPECT_EQ(binding.textureId, 104u);
    EXPECT_EQ(env.dimension, static_cast<uint32_t>(kTexDim2D));
    SetDefaultTextureSource(nullptr);

    // An unassigned texture takes the global sheet's texture of its default name.
    StubTexture white;
    white.textureId = 9;
    ASSERT_NE(GlobalPropertySheet(), nullptr);
    // The record resolves its default name through the process-wide sheet. The fixture's sheet
    // gets the same texture for the lookup at the end of the test.
    SetGlobalShaderTexture(&white, Name("_Fallback"));
    global.SetTexture(Name("_Fallback"), &white);
    TextureEnv substitute(kTexDim2D, "_Fallback");
    substitute.SetTexture(0, kTexDim2D, nullptr, -1);
    EXPECT_EQ(substitute.textureID, 9u);
    // The binding uses the substitute 9, while the assigned ID stays 0, so the record still knows
    // that nobody gave it a texture.
    EXPECT_EQ(substitute.assignedTexture, 0u);
    // The process-wide sheet outlives the local texture, so the entry must not keep pointing at
    // it.
    SetGlobalShaderTexture(nullptr, Name("_Fallback"));

    PropertyLocation location = 0;
    const TextureEnv* none = LookupTextureProperty(&sheet, &global, Name("_Nowhere"), kTexDimCube, &location);
    EXPECT_EQ(LocationSource(location), kLocationNotFound);
    EXPECT_EQ(none->declaredDimension, kTexDimCube);
    EXPECT_EQ(LookupTextureProperty(&sheet, &global, Name("_Fallback"), kTexDimAny, &location)->textureID, 9u);
    EXPECT_EQ(LocationSource(location), kLocationSecondSheet);
}

namespace
{
// Counts the notices a sheet sends its owner when a derived value changes without a call on the
// sheet itself.
struct CountingOwner : PropertySheetOwner
{
    void MarkPropertiesChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

// A texture lookup also checks the dimension. A texture of another dimension counts as not found,
// and an empty property passes the search on to its default name.
TEST_F(PropertySheetTest, TextureLookupsFallBackToBuiltinsAndDefaults)
{
    RecordingGfxDevice device;
    SetCurrentGfxDevice(&device);
    int lightmap = -1;
    ASSERT_TRUE(IsBuiltinTexture(BuiltinTextureName(3), &lightmap));
    // A built-in texture name is made of the kind bits and the slot, so it can be put together
    // from the slot found above.
    const int32_t builtinName = static_cast<int32_t>(kBuiltinTextureBits | static_cast<uint32_t>(lightmap));
    TextureEnv& builtin = device.GetBuiltinParamValues().textures[lightmap];
    builtin.SetTexture(77, kTexDim2D, nullptr, -1);

    struct Case
    {
        const char* name;
        int32_t property;
        int required;
        int source;
        TextureID texture;
    };
    // An ID of 0 creates the entry without a texture, and the default name set next decides what a
    // lookup finds instead.
    sheet.SetTextureFromId(Name("_Empty"), 0, 0, 0, 1, 1, 1, 1);
    sheet.FindTextureRecord(Name("_Empty"))->defaultTextureName = builtinName;
    StubTexture cube;
    cube.textureId = 5;
    cube.dimension = kTexDimCube;
    global.SetTexture(Name("_Sky"), &cube);
    const Case cases[] = {
        {"built-in name", builtinName, kTexDimAny, kLocationBuiltin, 77},
        {"built-in of another dimension", builtinName, kTexDimCube, kLocationNotFound, 0},
        {"empty property takes its built-in default", Name("_Empty"), kTexDim2D, kLocationBuiltin, 77},
        {"second sheet", Name("_Sky"), kTexDimCube, kLocationSecondSheet, 5},
        {"second sheet of another dimension", Name("_Sky"), kTexDim2D, kLocationNotFound, 0},
        {"unknown", Name("_Nowhere"), kTexDim3D, kLocationNotFound, 0},
        {"no name", -1, kTexDimCube, kLocationNoName, 0},
    };
    // A miss must return the shared default record of the required dimension and never null, so
    // callers can read the result unchecked.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PropertyLocation location = 0;
        const TextureEnv* found = LookupTextureProperty(&sheet, &global, c.property, c.required, &location);
        EXPECT_EQ(LocationSource(location), c.source);
        EXPECT_EQ(found->textureID, c.texture);
        if (c.texture == 0) // the default record of the required dimension
            EXPECT_EQ(found, DefaultTextureRecord(c.required));
    }
    EXPECT_EQ(DefaultTextureRecord(kTexDimCube)->declaredDimension, kTexDimCube);
    // The device is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetCurrentGfxDevice(nullptr);
}

// Covers textures known by their ID alone, scale and offset given in one call, and records that
// write straight into the device's built-in vectors.
TEST_F(PropertySheetTest, RawIdsScaleOffsetsAndBuiltinVectors)
{
    sheet.SetTextureFromId(Name("_Grab"), 12, 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    const auto vector = [&](const char* name) {
        return reinterpret_cast<const float*>(sheet.ValueAt(sheet.FindVector(Name(name))));
    };
    const TextureEnv* record = sheet.FindTextureRecord(Name("_Grab"));
    EXPECT_EQ(record->textureID, 12u);
    EXPECT_EQ(record->dimension, static_cast<uint32_t>(kTexDim2D));
    EXPECT_EQ(vector("_Grab_TexelSize")[2], 64.0f);
    EXPECT_EQ(vector("_Grab_ST")[0], 0.5f);
    EXPECT_EQ(vector("_Grab_ST")[1], 0.25f);
    // With ID 0 the size passed in is ignored and the texel size goes back to 1, although 64 and
    // 32 are given again.
    sheet.SetTextureFromId(Name("_Grab"), 0, 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    EXPECT_EQ(record->textureID, 0u);
    EXPECT_EQ(vector("_Grab_TexelSize")[2], 1.0f);

    StubTexture texture;
    texture.textureId = 8;
    texture.width = 16;
    const float scale[2] = {2, 3}, offset[2] = {0.5f, 0.25f};
    sheet.SetTextureWithScaleOffset(Name("_MainTex"), &texture, scale, offset);
    const float* st = vector("_MainTex_ST");
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{2, 3, 0.5f, 0.25f}));
    EXPECT_EQ(vector("_MainTex_TexelSize")[2], 16.0f);

    // A texture's own UV scale reaches the "_ST" vector and tells the sheet's owner.
    CountingOwner owner;
    sheet.owner = &owner;
    // The property's scale of 2 times the new UV scale of 0.5 gives 1, and the owner hears of it
    // exactly once.
    sheet.FindTextureRecord(Name("_MainTex"))->SetUVScale(0.5f, 1);
    EXPECT_EQ(vector("_MainTex_ST")[0], 1.0f);
    EXPECT_EQ(owner.changes, 1);
    // The sheet belongs to the fixture and lives longer than the local owner, so the pointer is
    // taken back.
    sheet.owner = nullptr;

    // A free-standing record fills the device's built-in vectors at the slots given.
    RecordingGfxDevice device;
    SetCurrentGfxDevice(&device);
    TextureEnv env(kTexDimAny, nullptr);
    float texelSize[4] = {};
    // The texel size goes both to the array and to slot 20. The decode values have no array here,
    // so slot 21 alone receives them.
    env.SetFromTexture(&texture, texelSize, 20, nullptr, 21);
    EXPECT_EQ(env.textureID, 8u);
    EXPECT_EQ(texelSize[2], 16.0f);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[20].z, 16.0f);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[21].x, TextureDecodeValues(0, false).x);
    // Null arrays and slots of -1 mean that the output is not wanted, so clearing the texture
    // works without a place to write to.
    env.SetFromTexture(nullptr, nullptr, -1, nullptr, -1);
    EXPECT_EQ(env.textureID, 0u);
    SetCurrentGfxDevice(nullptr);
}
