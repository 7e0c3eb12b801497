/*
 * Drives the shader blob factory, the define-block and array-name helpers and the parameter set
 * that serialises material values into a byte stream. A recording device stands in for the
 * renderer, and the tests change its kind and level to see the same blob accepted or refused. Fake
 * builders return programs that hold their text, and fake property lookups return fixed values, so
 * results can be compared exactly. Device, builders, lookups, caps and the name table are
 * process-wide, so the fixture sets them up before each test and puts them back afterwards.
 */
#include "Runtime/Device/GpuProgram.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Holds the text the factory passed to the builder, which shows how much of the blob's tag was cut
// off before the program was made.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(const char* text) : text(text) {}
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    std::string text;
};

// Serves as both the GLSL and the Metal builder. The program comes from new and passes to the
// caller, and the factory test gives it back through DropGpuProgram.
GpuProgram* BuildFake(const char* text, GpuProgramCreationRecord&)
{
    return new FakeProgram(text);
}

// Fixture for the tests that need a current device or interned names. The pure text helpers
// further down use plain TEST because they touch none of this global state.
class GpuProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name table has to exist before a test adds parameters by name, and TearDown cleans
        // it up last for the same reason.
        FastPropertyName::StaticInitialize();
        SetGlslProgramBuilder(&BuildFake);
        SetMetalProgramBuilder(&BuildFake);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the global device pointer
        // is cleared while m_Device still exists and does not dangle afterwards.
        SetCurrentGfxDevice(nullptr);
        SetGlslProgramBuilder(nullptr);
        SetMetalProgramBuilder(nullptr);
        // An empty set of lookups removes the pointers to this file's fake functions, which a
        // later test would otherwise still call.
        SetPropertySheetLookups(PropertySheetLookups{});
        ResetGraphicsCaps();
        FastPropertyName::StaticCleanup();
    }
    // Replaces the current device, so one test can walk through several renderers. The level and
    // the ES3 flag go straight into the global caps, which decide alongside the kind whether a
    // blob is usable.
    void UseDevice(int kind, int level, bool acceptsES3 = false)
    {
        m_Device.reset(new RecordingGfxDevice(kind));
        SetCurrentGfxDevice(m_Device.get());
        GetGraphicsCaps().gles.apiLevel = level;
        GetGraphicsCaps().gles.acceptsES3Programs = acceptsES3;
    }
    std::unique_ptr<RecordingGfxDevice> m_Device;
};
} // namespace

// Each row runs one blob on one device and checks three outcomes: a program with the expected
// text, a silent refusal, or a refusal with a message.
TEST_F(GpuProgramTest, FactoryPicksTheProgramByPrefix)
{
    struct Case
    {
        const char* blob;
        // Both go to UseDevice: the renderer kind and the value for gles.apiLevel.
        int kind, level;
        bool acceptsES3;
        const char* programText;  // null: no program
        const char* message;      // null: nothing printed
    };
    // Tags starting with !! are cut off, so !!GL4xbody yields body, while Metal text is passed on
    // whole. Longer tags must win over shorter ones: if !!GLES31AEPx matched !!GLES3 first, the
    // text would be 1AEPx instead of x. The bare !!error has its own message, but with more text
    // behind it the blob counts as unknown and its first ten characters are quoted, as in
    // !!errorXYZ.
    const Case cases[] = {
        {"!!GLES3void main(){}", 11, 2, false, "void main(){}", nullptr},
        {"!!GLES31AEPx", 11, 4, false, "x", nullptr},
        {"!!GLES31x", 11, 2, false, nullptr, nullptr},
        {"!!GLESx", 8, 1, false, "x", nullptr},
        {"!!GLES3x", 8, 1, false, nullptr, nullptr},
        {"!!GLES3x", 8, 1, true, "x", nullptr},
        {"!!GLES3x", 16, 0, false, nullptr, nullptr},
        {"!!GL4xbody", 17, 13, false, "body", nullptr},
        {"!!GL4xbody", 17, 7, false, nullptr, nullptr},
        {"!!GLSLx", 11, 2, false, nullptr, nullptr},
        {"metal_vs code", 16, 0, false, "metal_vs code", nullptr},
        {"metal_fs code", 11, 2, false, nullptr, nullptr},
        {"vs_4_0_level_9_1 bytes", 11, 2, false, nullptr, nullptr},
        {"agal_vs", 11, 2, false, nullptr, nullptr},
        {"!!error", 11, 2, false, nullptr, "Shader had programs with errors, disabling subshader\n"},
        {"", 11, 2, false, nullptr, "GpuProgram creation error: empty shader string"},
        {"!!errorXYZ-and-more", 11, 2, false, nullptr,
         "Failed to create a shader variant (starts with '!!errorXYZ'). You probably have precompiled shader "
         "asset from an old Olvex version."},
        {"!!ARBvp1.0", 11, 2, false, nullptr, "Failed to create a shader variant (starts with '!!ARBvp1.0')"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blob);
        UseDevice(c.kind, c.level, c.acceptsES3);
        // The capture starts after the device is in place, so messages from the device change are
        // not counted against the row.
        LogCapture capture;
        GpuProgramCreationRecord record;
        GpuProgram* program = m_Device->MakeGpuProgram(c.blob, record);
        if (c.programText == nullptr)
            EXPECT_EQ(program, nullptr);
        else
        {
            // An assertion that ends the test is needed here because the next line dereferences
            // the program.
            ASSERT_NE(program, nullptr);
            // The downcast is valid because BuildFake is the builder registered for both
            // languages.
            EXPECT_EQ(static_cast<FakeProgram*>(program)->text, c.programText);
        }
        // Refused rows pass null here, so dropping a null program has to be accepted and, as the
        // check below shows, stay silent.
        m_Device->DropGpuProgram(program);
        // Rows without a message demand an empty log. That separates a blob that merely does not
        // suit the device from one that is reported as broken.
        if (c.message == nullptr)
            EXPECT_EQ(capture.All(), "");
        else
            EXPECT_NE(capture.All().find(c.message), std::string::npos) << capture.All();
    }
}

// The function gets nothing but the blob, so its answer depends on the current device and caps set
// up for each row.
TEST_F(GpuProgramTest, UnsupportedBlobsAreSkipped)
{
    struct Case
    {
        const char* blob;
        int kind, level;
        bool unsupported;
    };
    // False does not promise that a program can be made: agal_ps on kind 11 is not called
    // unsupported, yet the factory test gets no program for agal_vs on that kind. Unrecognised
    // text such as anything is not called unsupported either.
    const Case cases[] = {
        {"!!GLSL", 4, 0, false},   {"!!GLSL", 11, 2, true},      {"!!GLES3", 11, 2, false},
        {"!!GLES3", 8, 1, true},   {"!!GLES31", 11, 3, false},   {"!!GLES", 16, 0, true},
        {"metal_fs", 16, 0, false}, {"metal_fs", 11, 2, true},   {"ps_5_0", 11, 2, true},
        {"agal_ps", 11, 2, false}, {"3.0-!!ARBfp1.0", 11, 2, true}, {"!!GL3x", 17, 6, false},
        {"!!GL3x", 11, 2, true},   {"anything", 11, 2, false},
    };
    for (const Case& c : cases)
    {
        // The ES3 flag keeps its default of false, which is why !!GLES3 on kind 8 with level 1
        // counts as unsupported here.
        UseDevice(c.kind, c.level);
        EXPECT_EQ(IsGpuProgramUnsupported(c.blob), c.unsupported) << c.blob << " kind " << c.kind;
    }
}

// The helper returns the bodies of the blocks with the given name, joined in source order, and
// hands back the source without them.
TEST(GpuProgramText, ExtractDefineBlock)
{
    // Holds the awkward cases together: a name that merely begins with VERTEX, a nested #if with
    // its own #endif, a second VERTEX block, and a tab instead of a newline after the name.
    const std::string source = "head\n"
                               "#ifdef VERTEXLIT\nlit\n#endif\n"
                               "#ifdef VERTEX\nvs1\n#if A\nnested\n#endif\nvs2\n#endif\n"
                               "mid\n"
                               "#ifdef FRAGMENT\nfs\n#endif\n"
                               "#ifdef VERTEX\tmore\n#endif\n"
                               "tail";
    std::string rest;
    // The body starts right after the name, so the first block keeps its newline and the second
    // its tab. The nested #endif belongs to #if A and must not close the block, or vs2 would be
    // lost.
    EXPECT_EQ(ExtractDefineBlock("VERTEX", source, &rest), "\nvs1\n#if A\nnested\n#endif\nvs2\n\tmore\n");
    // A block is cut from its #ifdef through the newline after its #endif, so head and the
    // VERTEXLIT block are followed directly by mid with no blank line left over.
    EXPECT_EQ(rest, "head\n#ifdef VERTEXLIT\nlit\n#endif\nmid\n#ifdef FRAGMENT\nfs\n#endif\ntail");
    std::string afterFragment;
    // Works on the remainder of the first call, which is how a source can be taken apart stage by
    // stage.
    EXPECT_EQ(ExtractDefineBlock("FRAGMENT", rest, &afterFragment), "\nfs\n");
    EXPECT_EQ(afterFragment, "head\n#ifdef VERTEXLIT\nlit\n#endif\nmid\ntail");

    // An unterminated block is not extracted and ends the search.
    std::string open;
    EXPECT_EQ(ExtractDefineBlock("VERTEX", "a\n#ifdef VERTEX\nx\n", &open), "");
    // The remainder is still filled in when nothing was extracted, and equals the whole input.
    EXPECT_EQ(open, "a\n#ifdef VERTEX\nx\n");
    // Null is accepted for a caller that does not want the remainder.
    EXPECT_EQ(ExtractDefineBlock("HULL", "no blocks", nullptr), "");
}

// A name counts as an array either through a [0] suffix or through an array size above one. The
// flag reports the suffix alone.
TEST(GpuProgramText, ArrayNames)
{
    // Starts as true so that the first call is seen to write false even though it also returns
    // false.
    bool zero = true;
    // With nothing in front of the bracket there is no base name, so the suffix does not count.
    EXPECT_FALSE(IsArrayParamName("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_TRUE(IsArrayParamName("a[0]", 4, 1, &zero));
    EXPECT_TRUE(zero);
    // Size 4 makes this an array without a suffix, so the result is true while the flag goes back
    // to false.
    EXPECT_TRUE(IsArrayParamName("abc", 3, 4, &zero));
    EXPECT_FALSE(zero);
}

namespace
{
// Each element equals its index, so the last float of a correctly written matrix is 15. The
// sources set by these fakes differ, which lets the test tell which values reach the recorder.
void FakeMatrix(const PropertySheetSet*, int, float* out, int* source)
{
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(i);
    *source = 1;
}
// Reports source 3, the one the recorder is not told about. Its first value of 1 also separates a
// vector from the scalar's 9 in the byte stream.
void FakeVector(const PropertySheetSet*, int, float* out, int* source)
{
    out[0] = 1, out[1] = 2, out[2] = 3, out[3] = 4;
    *source = 3;
}
float FakeFloat(const PropertySheetSet*, int, int* source)
{
    *source = 2;
    return 9.0f;
}
// Fills in the texture id and leaves the unit alone. The unit found in the stream therefore comes
// from the parameter, not from the lookup.
void FakeTexture(const PropertySheetSet*, int, TextureBindingRecord* out, int* source)
{
    out->textureId = 77;
    *source = 4;
}

// Notes the offset of each value it is offered. It can be told to refuse kind 3, the textures, to
// see how the parameter set reports a refusal.
struct Recorder : GpuParameterRecorder
{
    bool Record(int nameId, int offset, int kind, int source) override
    {
        offsets.push_back(offset);
        return kind != 3 || acceptTextures;
    }
    std::vector<int> offsets;
    bool acceptTextures = true;
};
} // namespace

// Builds a set with one value of each sort, then checks the sizes, the bytes written, the recorder
// calls and the texture binding in turn.
TEST_F(GpuProgramTest, ParametersWriteTheirValues)
{
    UseDevice(11, 2);
    SetPropertySheetLookups(PropertySheetLookups{&FakeFloat, &FakeVector, &FakeMatrix, &FakeTexture});
    GpuProgramParameters parameters;
    GpuUsedNames used;
    parameters.AddMatrixParam("_MyMatrix", 0, 0, 4, 4, -1, &used);
    parameters.AddVectorParam("_Color", 1, 0, 4, -1, &used);
    parameters.AddVectorParam("_Color", 2, 0, 4, -1, &used);  // the same name counts once
    parameters.AddVectorParam("_Scale", 3, 0, 1, -1, &used);
    parameters.AddVectorParam("_Time", 4, 0, 4, -1, &used);   // built-ins never count
    // This matrix goes to a per-draw slot, so it adds nothing to the stored values: slot 0 holds
    // its location 7 and ValuesSize has no share for it.
    parameters.AddMatrixParam("glstate_matrix_mvp", 7, 0, 4, 4, -1, &used);
    parameters.AddTextureParam("_MainTex", 2, 0, 2, &used);
    EXPECT_EQ(parameters.PerDrawLocation(0), 7);
    // One matrix and four vectors. Both _Color entries are kept because they have different
    // locations, and the texture is held apart from the values.
    EXPECT_EQ(parameters.Values().size(), 5u);
    EXPECT_EQ(used.names.size(), 4u);
    // A matrix costs 68 bytes, a 4-byte count word and 16 floats, and a vector or scalar costs 16.
    // Counting _MyMatrix, _Color and _Scale once and 12 for the texture gives 112, while the
    // stream itself takes 144 with the second _Color and _Time.
    EXPECT_EQ(used.byteCount, 68 + 16 + 16 + 12);
    EXPECT_EQ(parameters.ValuesSize(), 68 + 16 * 4 + 12);

    // The buffer is longer than the 144 bytes needed and filled with a pattern, so values that
    // should be zero must really have been written.
    std::vector<uint8_t> buffer(256, 0xAB);
    Recorder recorder;
    bool failed = false;
    uint8_t* end = parameters.PrepareValues(nullptr, buffer.data(), buffer.data(), &recorder, &failed);
    EXPECT_EQ(end - buffer.data(), 68 + 16 * 4 + 12);
    EXPECT_FALSE(failed);
    // Values are sorted by name identifier: find the matrix by its 16 count word.
    FastPropertyName matrixName;
    matrixName.Init("_MyMatrix");
    int block = 0;
    ASSERT_NE(parameters.FindParam(matrixName.index, &block), nullptr);
    EXPECT_EQ(block, -1);
    bool sawMatrix = false, sawScalar = false;
    // The texture record fills the last 12 bytes, so the walk stops in front of it. An integer 16
    // in the first word marks a matrix, which cannot be confused with the bit patterns of the
    // floats 1 and 9 that start the other values.
    for (uint8_t* at = buffer.data(); at < end - 12;)
    {
        int32_t word;
        std::memcpy(&word, at, 4);
        if (word == 16)
        {
            float last;
            // Skips the count word and 15 floats to reach the last element.
            std::memcpy(&last, at + 4 + 60, 4);
            EXPECT_EQ(last, 15.0f);
            sawMatrix = true;
            at += 68;
            continue;
        }
        float v[4];
        std::memcpy(v, at, 16);
        // Only the scalar lookup yields 9. A one-column value still takes 16 bytes and is padded
        // with zeros.
        if (v[0] == 9.0f)
        {
            EXPECT_EQ(v[1], 0.0f);
            EXPECT_EQ(v[3], 0.0f);
            sawScalar = true;
        }
        at += 16;
    }
    EXPECT_TRUE(sawMatrix);
    EXPECT_TRUE(sawScalar);
    TextureBindingRecord binding;
    std::memcpy(&binding, end - 12, 12);
    EXPECT_EQ(binding.unit, 2);
    EXPECT_EQ(binding.textureId, 77u);
    // Kind-3 sources are not recorded: the matrix, the scalar and the texture are.
    EXPECT_EQ(recorder.offsets.size(), 3u);

    // The flag was false after the first run, so it is the refused texture that sets it now.
    recorder.acceptTextures = false;
    parameters.PrepareValues(nullptr, buffer.data(), buffer.data(), &recorder, &failed);
    EXPECT_TRUE(failed);

    m_Device->calls.clear();
    TextureBindingRecord records[1] = {binding};
    // The returned pointer lies just past the one record used, so a caller can go on reading from
    // there.
    EXPECT_EQ(parameters.BindTextures(*m_Device, 4, records), records + 1);
    EXPECT_EQ(m_Device->calls, std::vector<std::string>{"BindTextureUnit"});
}

TEST_F(GpuProgramTest, BufferSlotsAtTheirBindingsAreAllCountedInTheValuesSize)
{
    UseDevice(11, 2);
    struct Case
    {
        std::vector<int> bindings;
        int slots;
    };
    // Slots run from 0 to the highest binding, gaps included, and the order of adding does not
    // matter. Bindings 5 and 2 need slots 0 to 5, so six slots and 24 bytes.
    const Case cases[] = {{{0}, 1}, {{2}, 3}, {{5, 2}, 6}, {{1, 0}, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        GpuProgramParameters parameters;
        for (int binding : c.bindings)
            parameters.AddBufferParam(("_B" + std::to_string(binding)).c_str(), binding, -1, -1, nullptr);
        EXPECT_EQ(parameters.ValuesSize(), 4 * c.slots);
        // The buffer has exactly the announced size, so ValuesSize must cover what PrepareValues
        // writes.
        std::vector<uint8_t> buffer(static_cast<size_t>(parameters.ValuesSize()));
        EXPECT_EQ(parameters.PrepareValues(nullptr, buffer.data(), buffer.data(), nullptr, nullptr) - buffer.data(),
                  parameters.ValuesSize());
    }
}

// The stream holds the 12-byte texture record, then one 4-byte word per buffer slot, then one
// 4-byte texture id per image.
TEST_F(GpuProgramTest, ImagesTakeTheirTextureIdsAfterTheBuffers)
{
    UseDevice(11, 2);
    SetPropertySheetLookups(PropertySheetLookups{&FakeFloat, &FakeVector, &FakeMatrix, &FakeTexture});
    GpuProgramParameters parameters;
    GpuUsedNames used;
    parameters.AddTextureParam("_MainTex", 1, 0, 2, &used);
    parameters.AddBufferParam("_Data", 0, -1, -1, &used);
    parameters.AddImageParam("_Output", 3, &used);
    ASSERT_EQ(parameters.Images().size(), 1u);
    EXPECT_EQ(parameters.Images()[0].unit, 3);
    EXPECT_EQ(parameters.ValuesSize(), 12 + 4 + 4);
    EXPECT_EQ(used.byteCount, 12 + 4 + 4);

    // The pattern makes the zero expected for the buffer word a written zero and not leftover
    // memory.
    std::vector<uint8_t> buffer(64, 0xAB);
    uint8_t* end = parameters.PrepareValues(nullptr, buffer.data(), buffer.data(), nullptr, nullptr);
    ASSERT_EQ(end - buffer.data(), 20);
    // Both variables start with values other than the expected 0 and 77, so a copy that did
    // nothing would show.
    int32_t bufferWord = -1;
    TextureID image = 0;
    std::memcpy(&bufferWord, buffer.data() + 12, 4);
    std::memcpy(&image, buffer.data() + 16, 4);
    EXPECT_EQ(bufferWord, 0);
    EXPECT_EQ(image, 77u);
}
