/*
 * Checks how a Tintlore::Program picks a keyword variant, remembers its answers and sheds variants
 * the device refuses, all without a GPU. The fixture installs a recording device and a GLSL
 * builder that makes fake programs, so the text of a variant alone decides whether it is
 * supported. Tests build sub-programs from keyword sets, add them to a program, and then compare
 * what FindSubProgram returns with the resolved set, the status and the search count. The last
 * test drives VariantCache directly and needs none of that setup.
 */
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A device program whose text decides whether the device can run it.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(const char* text)
    {
        m_NotSupported = std::string(text).find("unsupported") != std::string::npos;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Counts calls to the builder since SetUp. It lives at file scope because the builder is installed
// as a plain function pointer, which cannot carry fixture state.
int g_Built = 0;
GpuProgram* BuildFake(const char* text, GpuProgramCreationRecord& record)
{
    ++g_Built;
    record.MakeChannelMask()->Add(0, 3);
    return new FakeProgram(text);
}

class ShaderProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        SetGlslProgramBuilder(&BuildFake);
        g_Built = 0;
        UseDevice(kGfxRendererOpenGLES20);
        A = ShaderKeywordMap::Create("KW_A");
        B = ShaderKeywordMap::Create("KW_B");
        C = ShaderKeywordMap::Create("KW_C");
    }
    // The device is detached here, while m_Device still owns it, because fixture members are
    // destroyed after TearDown returns.
    void TearDown() override
    {
        SetCurrentGfxDevice(nullptr);
        SetGlslProgramBuilder(nullptr);
        ResetGraphicsCaps();
        CleanupShaderLanguage(nullptr);
    }
    // Can be called again inside a test to change renderer. The current device is cleared first,
    // so the global does not point at the old device while reset destroys it.
    void UseDevice(int kind)
    {
        SetCurrentGfxDevice(nullptr);
        m_Device.reset(new RecordingGfxDevice(kind));
        SetCurrentGfxDevice(m_Device.get());
        GetGraphicsCaps().gles.apiLevel = 1;
    }
    ShaderKeywordSet Set(std::initializer_list<ShaderKeyword> keywords)
    {
        ShaderKeywordSet set;
        for (ShaderKeyword k : keywords)
            set.Enable(k);
        return set;
    }
    // Returns a raw pointer that the tests do not delete; they hand it to AddSubProgram.
    Tintlore::SubProgram* Sub(const char* text, ShaderKeywordSet keywords)
    {
        auto* sub = new Tintlore::SubProgram(std::string("!!GLES") + text, nullptr);
        sub->SetKeywords(keywords);
        return sub;
    }
    // A program is given up through Release rather than delete, hence the custom deleter. Programs
    // held by a test body are released before TearDown runs, so the device and the shader language
    // still exist at that point.
    struct ProgramRef
    {
        void operator()(Tintlore::Program* p) const { p->Release(); }
    };
    std::unique_ptr<Tintlore::Program, ProgramRef> MakeProgram() { return {Tintlore::Program::Create(4, 1), {}}; }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    ShaderKeyword A = -1, B = -1, C = -1;
};
} // namespace

TEST_F(ShaderProgramTest, BestVariantScoresSharedKeywordsAgainstExtraOnes)
{
    // The first argument is the variant, the second the request. The numbers fit one point per
    // shared keyword and 16 off per keyword the request lacks: {A, B, C} against {A, B} gives 2 -
    // 16 = -14. A requested keyword that the variant lacks costs nothing.
    EXPECT_EQ(Tintlore::ScoreVariant(Set({}), Set({A, B})), 0);
    EXPECT_EQ(Tintlore::ScoreVariant(Set({A}), Set({A, B})), 1);
    EXPECT_EQ(Tintlore::ScoreVariant(Set({A, B, C}), Set({A, B})), -14);

    // In the first case the scores are 0, 1 and -14, so index 1 wins. In the second both variants
    // have one extra keyword and tie, and the earlier one is kept. In the last the sole variant
    // scores badly but is still returned.
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> variants; // keyword slots: 0 A, 1 B, 2 C
        std::vector<int> request;
        int expected;
    } cases[] = {
        {"partial match beats empty and over-specified", {{}, {0}, {0, 1, 2}}, {0, 1}, 1},
        {"equal scores keep the first", {{0}, {1}}, {}, 0},
        {"exact match", {{0}, {0, 1}, {}}, {0, 1}, 1},
        {"any variant beats none", {{0, 1, 2}}, {}, 0},
    };
    const ShaderKeyword slots[] = {A, B, C};
    for (const Case& c : cases)
    {
        auto program = MakeProgram();
        std::vector<Tintlore::SubProgram*> subs;
        for (const auto& v : c.variants)
        {
            ShaderKeywordSet set;
            for (int s : v)
                set.Enable(slots[s]);
            subs.push_back(Sub("ok", set));
            program->AddSubProgram(subs.back());
        }
        ShaderKeywordSet request, resolved;
        for (int s : c.request)
            request.Enable(slots[s]);
        int status = -1;
        Tintlore::SubProgram* found = program->FindSubProgram(request, resolved, status);
        EXPECT_EQ(found, subs[c.expected]) << c.name;
        EXPECT_EQ(status, Tintlore::kSubProgramFound) << c.name;
        // The resolved set is the chosen variant's own keywords, not the request: asking for {A,
        // B} in the first case resolves to {A}.
        EXPECT_EQ(resolved, subs[c.expected]->GetKeywords()) << c.name;
        EXPECT_NE(found->GetGpuProgram(), nullptr) << c.name;
        EXPECT_TRUE(found->GetProgramText().empty()) << c.name << ": text kept after building";
    }
}

TEST_F(ShaderProgramTest, RepeatedRequestsSearchOnceUntilVariantsAreRemoved)
{
    auto program = MakeProgram();
    Tintlore::SubProgram* a = Sub("ok", Set({A}));
    Tintlore::SubProgram* b = Sub("ok", Set({B}));
    program->AddSubProgram(a);
    program->AddSubProgram(b);
    ShaderKeywordSet resolved;
    int status = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), a);
    // The first request searches; the two repeats are answered from the remembered result.
    EXPECT_EQ(program->SearchCount(), 1);
    EXPECT_EQ(g_Built, 1) << "only the chosen variant is built";

    const ShaderKeywordSet removed[] = {Set({A})};
    program->RemoveVariants(removed, 1);
    // Removing a variant has to discard remembered answers too, or this request would return the
    // removed sub-program. The new search settles for b although it shares no keyword with the
    // request.
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), b);
    EXPECT_EQ(program->SearchCount(), 2);
    EXPECT_EQ(resolved, Set({B}));

    const ShaderKeywordSet all[] = {Set({B})};
    program->RemoveVariants(all, 1);
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), nullptr);
    EXPECT_FALSE(program->IsUsable());
}

TEST_F(ShaderProgramTest, UnsupportedVariantReportsOnceThenIsSkipped)
{
    auto program = MakeProgram();
    Tintlore::SubProgram* good = Sub("ok", Set({}));
    Tintlore::SubProgram* bad = Sub("unsupported", Set({A}));
    program->AddSubProgram(good);
    program->AddSubProgram(bad);
    ShaderKeywordSet resolved;
    int status = 0;
    // The better match is returned once with the unsupported status, so the caller learns of the
    // refusal. Later requests for the same keywords fall back to the variant without keywords.
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), bad);
    EXPECT_EQ(status, Tintlore::kSubProgramUnsupported);
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), good);
    EXPECT_EQ(status, Tintlore::kSubProgramFound);
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), good);
    // One search found the refused variant and one found its replacement; the third request needed
    // none.
    EXPECT_EQ(program->SearchCount(), 2);
}

TEST_F(ShaderProgramTest, NullDeviceKeepsAndChoosesUnsupportedPrograms)
{
    UseDevice(kGfxRendererNull);
    auto program = MakeProgram();
    Tintlore::SubProgram* bad = Sub("unsupported", Set({A}));
    program->AddSubProgram(bad);
    ShaderKeywordSet resolved;
    int status = 0;
    // The null device builds no program at all; the variant is still chosen.
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), bad);
    EXPECT_EQ(status, Tintlore::kSubProgramFound);
    EXPECT_EQ(program->UnsupportedCount(), 0u);
}

TEST_F(ShaderProgramTest, AlreadyRefusedSubProgramIsDroppedOnAdd)
{
    auto program = MakeProgram();
    Tintlore::SubProgram* bad = Sub("unsupported", Set({A}));
    // Building before the add means the refusal is already known when AddSubProgram runs, so the
    // sub-program is counted as unsupported and never joins the list.
    bad->EnsureGpuProgram();
    program->AddSubProgram(bad);
    EXPECT_EQ(program->SubProgramCount(), 0u);
    EXPECT_EQ(program->UnsupportedCount(), 1u);
    EXPECT_FALSE(program->IsUsable());
    ShaderKeywordSet resolved;
    int status = 0;
    EXPECT_EQ(program->FindSubProgram(Set({A}), resolved, status), nullptr);
}

TEST_F(ShaderProgramTest, ShadowFlagFollowsShadowKeywords)
{
    auto program = MakeProgram();
    program->AddSubProgram(Sub("ok", Set({A})));
    program->UpdateShadowFlag();
    EXPECT_FALSE(program->HasShadowVariants());
    program->AddSubProgram(Sub("ok", Set({ShaderKeywordMap::Create("SHADOWS_SCREEN")})));
    program->UpdateShadowFlag();
    EXPECT_TRUE(program->HasShadowVariants());
}

TEST(VariantCacheTest, GrowsKeepingEveryEntryAndClearsToThirtyTwoBuckets)
{
    Tintlore::VariantCache cache;
    EXPECT_EQ(cache.BucketCount(), 32u);
    std::vector<Tintlore::SubProgram*> values;
    for (uint64_t i = 0; i < 100; ++i)
    {
        ShaderKeywordSet key;
        // The multiplication repeats i in the next 16 bits, so i = 3 gives 0x30003.
        key.bits[0] = i * 0x10001;
        key.bits[1] = i & 1; // sets that differ only in the second word must not collide
        // The pointers are invented addresses, from 16 to 1600, so the cache may store them but
        // must not dereference them. None is null, which keeps them apart from the initial value
        // of out below.
        cache.Insert(key, reinterpret_cast<Tintlore::SubProgram*>((i + 1) * 16));
    }
    EXPECT_EQ(cache.Size(), 100u);
    EXPECT_EQ(cache.BucketCount(), 256u);
    for (uint64_t i = 0; i < 100; ++i)
    {
        ShaderKeywordSet key;
        key.bits[0] = i * 0x10001;
        key.bits[1] = i & 1;
        Tintlore::SubProgram* out = nullptr;
        ASSERT_TRUE(cache.Find(key, &out)) << i;
        EXPECT_EQ(out, reinterpret_cast<Tintlore::SubProgram*>((i + 1) * 16));
        // Flipping the second word makes a key that was never inserted: for i = 3, {0x30003, 1}
        // becomes {0x30003, 0}. A lookup that compared the first word alone would wrongly find it.
        key.bits[1] ^= 1;
        EXPECT_FALSE(cache.Find(key, &out)) << i;
    }
    cache.Clear();
    EXPECT_EQ(cache.BucketCount(), 32u);
    EXPECT_EQ(cache.Size(), 0u);
}
