// The kit's material patch: the albedo workspace's texel owner table, and the rewrite of one
// renderer's albedo or emission texels through it.

#include "Platform/Enlighten/EnlightenKit.h"
#include "Platform/Enlighten/EnlightenKitWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs the rewrite of one renderer's albedo and emission texels against a 2 x 2 workspace held in
// memory. AlbedoOwnerTableBlock makes the table bytes, OwnedWorkspace hangs them on block 0 of a
// workspace, and UpdateMaterialInAlbedoTextures decides from that table which texels to overwrite.
// The output buffers start filled with a marker byte, so a texel that must stay as it was is
// checked as strictly as a rewritten one. The first test varies the renderer and the mask; the
// second damages the table or the sizes given to the call.
const Geo::GeoGuid kA{0x1111, 0xAAAA}, kB{0x2222, 0xBBBB}, kAll{~uint64_t(0), ~uint64_t(0)};

// A 2 x 2 workspace: texels 0 and 3 are A's, texel 1 is B's, texel 2 nobody's.
struct OwnedWorkspace
{
    // Block 0 borrows the buffer of `bytes` without copying it, so the bytes must live as long as
    // the workspace; a copied OwnedWorkspace would still point at the first one's buffer.
    explicit OwnedWorkspace(Enlighten::KitBytes table) : bytes(std::move(table))
    {
        workspace.m_Blocks[0].m_Data = bytes.data();
        workspace.m_Blocks[0].m_Length = static_cast<int32_t>(bytes.size());
    }
    // Owner numbers count from 1 in the order of the GUID list: 1 is kA, 2 is kB, and 0 marks a
    // texel without an owner.
    OwnedWorkspace() : OwnedWorkspace(Enlighten::AlbedoOwnerTableBlock(2, 2, {kA, kB}, {1, 2, 0, 1})) {}
    Enlighten::KitBytes bytes;
    Enlighten::TextureAlbedoWorkspaceMaterialData workspace{};
};

const float kScales[4] = {97, 97, 97, 97};
const float kZero[4] = {0, 0, 0, 0};
const float kEmission[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const float kAlbedo[4] = {0.2f, 0.4f, 0.6f, 1.0f};
// Differs from the bytes the patch is expected to write (255, 128, 0, 51, 102, 153), so a texel
// still holding it was not rewritten.
constexpr uint8_t kUntouched = 7;
} // namespace

TEST(GIEmissionPatchTest, OnlyTheTexelsOfTheMatchingRendererAreRewritten)
{
    struct Case
    {
        const char* name;
        Geo::GeoGuid instance;
        Geo::GeoGuid emissionMask;
        bool withAlbedo;
        bool result;
        bool rewritten[4]; // per texel
    };
    const Case cases[] = {
        {"A's two texels", kA, kAll, false, true, {true, false, false, true}},
        {"B's one texel", kB, kAll, false, true, {false, true, false, false}},
        {"a renderer with no texels", Geo::GeoGuid{0x3333, 0xCCCC}, kAll, false, false, {}},
        // Only the first word compared: A's first word with another second word is still A.
        {"a mask on the first word", Geo::GeoGuid{0x1111, 0x5555}, Geo::GeoGuid{~uint64_t(0), 0}, false, true,
         {true, false, false, true}},
        {"albedo too", kA, kAll, true, true, {true, false, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedWorkspace owned;
        // The size is one scratch byte per owner, two here, which is what `scratch` below
        // provides.
        ASSERT_EQ(2, Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&owned.workspace, kAll, kAll));
        std::vector<uint8_t> emission(16, kUntouched), albedo(16, kUntouched), scratch(2);
        EXPECT_EQ(c.result, Enlighten::UpdateMaterialInAlbedoTextures(
                                &owned.workspace, c.withAlbedo ? albedo.data() : nullptr, emission.data(), 2, 2,
                                c.instance, kAll, c.emissionMask, kScales, kAlbedo, kEmission, kZero, kScales,
                                scratch.data(), scratch.size()));
        for (int t = 0; t < 4; ++t)
        {
            SCOPED_TRACE(t);
            const uint8_t* e = &emission[4 * t];
            const uint8_t* a = &albedo[4 * t];
            if (c.rewritten[t])
            {
                // The expected bytes are the colour times 255, rounded: 0.5 gives 127.5 and so
                // 128. The 97s of kScales leave no mark on them.
                EXPECT_EQ((std::vector<uint8_t>{255, 128, 0, 255}), std::vector<uint8_t>(e, e + 4));
                if (c.withAlbedo)
                    EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), std::vector<uint8_t>(a, a + 4));
            }
            else
                EXPECT_EQ(std::vector<uint8_t>(4, kUntouched), std::vector<uint8_t>(e, e + 4));
            if (!c.withAlbedo || !c.rewritten[t])
                EXPECT_EQ(std::vector<uint8_t>(4, kUntouched), std::vector<uint8_t>(a, a + 4));
        }
    }
}

TEST(GIEmissionPatchTest, ABrokenTableAWrongSizeOrTooLittleScratchRewritesNothing)
{
    struct Case
    {
        const char* name;
        Enlighten::KitBytes table;
        int32_t width;
        size_t scratch;
        // False where the table itself is refused; true where the table reads well and the width
        // or scratch given to the call is what fails.
        bool tableUsable;
    };
    Enlighten::KitBytes shortTable = Enlighten::AlbedoOwnerTableBlock(2, 2, {kA, kB}, {1, 2, 0, 1});
    shortTable.pop_back();
    const Case cases[] = {
        {"an owner number above the count", Enlighten::AlbedoOwnerTableBlock(2, 2, {kA, kB}, {1, 3, 0, 1}), 2, 2,
         false},
        {"a table shorter than its texels", shortTable, 2, 2, false},
        {"no owners", Enlighten::AlbedoOwnerTableBlock(2, 2, {}, {0, 0, 0, 0}), 2, 2, false},
        {"the old 16 zero bytes", Enlighten::KitBytes(16, 0), 2, 2, false},
        {"buffers of another width", Enlighten::AlbedoOwnerTableBlock(2, 2, {kA, kB}, {1, 2, 0, 1}), 4, 2, true},
        {"one scratch byte for two owners", Enlighten::AlbedoOwnerTableBlock(2, 2, {kA, kB}, {1, 2, 0, 1}), 2, 1,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedWorkspace owned(c.table);
        Enlighten::AlbedoOwnerTable table;
        EXPECT_EQ(c.tableUsable, Enlighten::GetAlbedoOwnerTable(&owned.workspace, table));
        EXPECT_EQ(c.tableUsable ? 2 : -1, Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&owned.workspace, kAll, kAll));
        // Sized by the width the call claims, 4 x 2 x 4 = 32 bytes for the wrong one, so the
        // buffer matches the call and the mismatch is with the workspace alone.
        std::vector<uint8_t> emission(4 * 2 * c.width, kUntouched), scratch(c.scratch);
        EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&owned.workspace, nullptr, emission.data(), c.width, 2,
                                                               kA, kAll, kAll, kScales, kZero, kEmission, kZero,
                                                               kScales, scratch.data(), scratch.size()));
        EXPECT_EQ(std::vector<uint8_t>(emission.size(), kUntouched), emission);
    }
    EXPECT_EQ(-1, Enlighten::CalcMaterialGuidsLookupWorkspaceSize(nullptr, kAll, kAll));
}
