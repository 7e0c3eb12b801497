// GI data files: names, the archive fallback, the buffered stream, the kit readers' envelopes and
// the engine-read kinds, with damaged files refused and nothing left allocated.

#include "Runtime/Lighting/GI/GIFiles.h"

#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"
#include "Tests/Runtime/Lighting/GI/GIFileFixture.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace gifixture;

namespace
{
// Writes GI data files, whole or damaged, into a temporary folder, loads them back and checks the
// objects, the log and the memory left behind. The fixture installs its own counting allocator for
// the Geo library, so a test can tell a load that allocated nothing from one that allocated and
// freed again. LoadKitKind sends a file kind to its loader and releases the result, which lets one
// table of cases cover the four kit kinds. The stream tests derived from the fixture go one level
// lower and drive OlvexGeoStream directly over a FileAccessor, watching its 4,096-byte window.
class GIFilesTest : public ::testing::Test
{
protected:
    // The registry is created once and left for later tests, while the allocator belongs to this
    // test's fixture, so its counts start from zero in every test.
    GIFilesTest()
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        Geo::SetMemoryAllocator(&allocator);
    }
    // The body runs before the members are destroyed, so Geo lets go of the allocator while it
    // still exists.
    ~GIFilesTest() override { Geo::SetMemoryAllocator(nullptr); }

    bool Has(LogCapture& log, const std::string& text) { return log.All().find(text) != std::string::npos; }

    // Loads one kit kind by its file kind; false when no object came (the object is released).
    bool LoadKitKind(const std::string& kind, const Hash128& key, bool quiet)
    {
        // The release follows a failed load too, so a block still live after this method is one
        // the loader left behind. Variant -1 reads the .neo files for the kinds that have
        // variants. A kind not named here falls through to the probe set.
        bool loaded = false;
        if (kind == "iws.neo")
        {
            Enlighten::InputWorkspace* out = nullptr;
            loaded = LoadInputWorkspace(out, scene, key, -1, quiet);
            ReleaseInputWorkspace(out);
        }
        else if (kind == "taw")
        {
            Enlighten::TextureAlbedoWorkspaceMaterialData* out = nullptr;
            loaded = LoadAlbedoWorkspace(out, scene, key, -1, quiet);
            ReleaseAlbedoWorkspace(out);
        }
        else if (kind == "rsc.neo")
        {
            Enlighten::RadSystemCore* out = nullptr;
            loaded = LoadRadSystemCore(out, scene, key, -1, quiet);
            ReleaseRadSystemCore(out);
        }
        else
        {
            Enlighten::RadProbeSetCore* out = nullptr;
            loaded = LoadProbeSetCore(out, scene, key, -1, quiet);
            ReleaseRadProbeSetCore(out);
        }
        return loaded;
    }

    Geo::AnsiAllocator allocator{kMemGI};
    Folder folder;
    // Built from `folder`, so it must stay declared after it.
    std::string scene = folder.Scene("Table");
};

TEST_F(GIFilesTest, NamesSpellTheHashUnderItsFirstByte)
{
    // A first byte below 0x10 shows that its leading zero is kept, in the folder name as well as
    // in the file name.
    const Hash128 key = Key(0x0A);
    const std::string hex = Hash128ToString(key);
    ASSERT_EQ(32u, hex.size());
    EXPECT_EQ("0a", hex.substr(0, 2));
    EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ("0a/" + hex + ".vis", GIFileRelativeName(key, "vis"));

    struct Case
    {
        const char* kind;
        int variant;
        const char* expected;
    };
    // For iws, rsc and rpc the variant picks the suffix: -1 gives neo, 0 ref, 1 sse, 3 ps3, and
    // both 4 and 6 give nil. The kinds vis, taw, rnt and ecm stand without a suffix, as taw does
    // even with variant 0.
    const Case cases[] = {{"iws", -1, "iws.neo"}, {"rsc", -1, "rsc.neo"}, {"rpc", -1, "rpc.neo"}, {"rsc", 0, "rsc.ref"},
                          {"iws", 1, "iws.sse"},  {"rpc", 3, "rpc.ps3"},  {"iws", 4, "iws.nil"}, {"iws", 6, "iws.nil"},
                          {"vis", -1, "vis"},     {"taw", 0, "taw"},      {"rnt", -1, "rnt"},    {"ecm", -1, "ecm"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GIFileKind(c.kind, c.variant)) << c.kind << " " << c.variant;
}

TEST_F(GIFilesTest, AnArchiveFolderFallsBackToItsLightmapsFolder)
{
    EXPECT_EQ("archive:/a/Lightmaps", GIArchiveFallbackFolder("archive:/a/b/c"));
    EXPECT_EQ("", GIArchiveFallbackFolder("/data/a/b/c"));

    const Hash128 key = Key(0x0A);
    const std::string real = folder.Write(folder.Path(), key, "vis", Visibility(24));
    // The redirect exists under the Lightmaps folder alone, so the load below, which asks for
    // archive:/a/b/c, can succeed only through the fallback.
    ASSERT_TRUE(AssetBundleFileSystemInstance()->AddRedirect(
        "archive:/a/Lightmaps/" + GIFileRelativeName(key, "vis"), real));
    void* data = nullptr;
    ASSERT_TRUE(LoadVisibilityData(data, "archive:/a/b/c", key, -1, false));
    ASSERT_NE(nullptr, data);
    // Byte i of the fixture's visibility data is i * 7, so a 7 at index 1 means the pointer starts
    // at the data and not at the length before it.
    EXPECT_EQ(7, static_cast<uint8_t*>(data)[1]);
    Geo::GeoFree(data);
    // The fixture does not tear the registry down, so the mount is taken out here to keep it from
    // later tests.
    FileSystemRegistryInstance().Unmount(AssetBundleFileSystemInstance());
}

TEST_F(GIFilesTest, AMissingFileIsReportedWithItsRelativeName)
{
    const Hash128 key = Key(0x3C);
    {
        LogCapture log;
        void* data = nullptr;
        EXPECT_FALSE(LoadVisibilityData(data, scene, key, -1, false));
        EXPECT_TRUE(Has(log, "Failed opening GI file: '" + GIFileRelativeName(key, "vis") + "'.\n"));
    }
    LogCapture log;
    Enlighten::RadSystemCore* core = nullptr;
    EXPECT_FALSE(LoadRadSystemCore(core, scene, key, -1, true));
    EXPECT_EQ("", log.All());
    // AllocationCount also counts blocks already freed, so zero means that neither load reached an
    // allocation, which is stronger than zero live blocks.
    EXPECT_EQ(0u, allocator.AllocationCount());
}

TEST_F(GIFilesTest, AWrongMagicOrVersionIsRefusedWithoutAllocating)
{
    const Hash128 key = Key(0x51);
    struct Case
    {
        const char* kind;
        uint32_t magic;
        uint32_t version;
        size_t fixed;
    };
    // Each kind comes twice, first with a wrong magic and its right version, then with the right
    // magic and a wrong version. The wrong versions of rsc and rpc are each other's right ones, 27
    // and 32, so a reader that took any known version would fail here. Six blocks are enough for
    // every kind, which leaves the envelope as the reason for refusal.
    const Case cases[] = {{"iws.neo", 0xAD105175u, 15, 16}, {"iws.neo", Enlighten::kObjectMagic, 14, 16},
                          {"taw", 0x7451D0ADu, 3, 16},      {"taw", Enlighten::kObjectMagic, 4, 16},
                          {"rsc.neo", 0, 32, 48},           {"rsc.neo", Enlighten::kObjectMagic, 27, 48},
                          {"rpc.neo", 0xAD10517Fu, 27, 128}, {"rpc.neo", Enlighten::kObjectMagic, 32, 128}};
    for (const Case& c : cases)
    {
        folder.Write(scene, key, c.kind, KitObject(c.magic, c.version, FixedPart(c.fixed, key), NumberedBlocks(6, 8)));
        for (bool quiet : {false, true})
        {
            LogCapture log;
            const bool loaded = LoadKitKind(c.kind, key, quiet);
            // Quiet hides the message only: no object is no success.
            EXPECT_FALSE(loaded) << c.kind << " quiet " << quiet;
            if (quiet)
                EXPECT_EQ("", log.All()) << c.kind;
            else
                EXPECT_TRUE(Has(log, "Failed reading from: '" + GIFileRelativeName(key, c.kind) + "'.\n")) << c.kind;
        }
        // The envelope has to be judged before even the object itself is allocated, unlike a
        // truncated file, which may fail later and free what it took.
        EXPECT_EQ(0u, allocator.AllocationCount()) << c.kind;
    }
}

TEST_F(GIFilesTest, KitReadersLoadTheWantedBlocksAndSkipTheOthers)
{
    const Hash128 key = Key(0x77);
    folder.WriteSystem(scene, key);
    folder.WriteProbeSet(scene, key);

    Enlighten::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(workspace, scene, key, -1, false));
    EXPECT_EQ(0, std::memcmp(workspace->m_Id, key.bytes, 16));
    // The always-present block and the third optional one (block 3); the others skipped.
    for (int i = 0; i < 6; ++i)
    {
        const Enlighten::DataBlock& block = workspace->m_Blocks[i];
        if (i == 0 || i == 3)
        {
            ASSERT_NE(nullptr, block.m_Data) << i;
            EXPECT_EQ(12, block.m_Length);
            EXPECT_EQ(i, block.m_Attributes[0]);
            EXPECT_EQ(0x100 + i, block.m_Attributes[1]);
            // The last byte of the block: block 3 shows 0x13 here only if blocks 1 and 2 were
            // skipped by exactly their heads and lengths.
            EXPECT_EQ(0x10 + i, static_cast<uint8_t*>(block.m_Data)[11]);
        }
        else
        {
            EXPECT_EQ(nullptr, block.m_Data) << i;
            EXPECT_EQ(0, block.m_Length) << i;
        }
    }

    Enlighten::RadSystemCore* core = nullptr;
    ASSERT_TRUE(LoadRadSystemCore(core, scene, key, -1, false));
    EXPECT_NE(nullptr, core->m_Blocks[0].m_Data);
    EXPECT_EQ(nullptr, core->m_Blocks[1].m_Data);
    EXPECT_EQ(nullptr, core->m_Blocks[2].m_Data);
    int32_t w = 0, h = 0;
    // WriteSystem stores an albedo size of 4 x 2 next to an output size of 2 x 1, so mixing up the
    // two pairs would show.
    ASSERT_TRUE(Enlighten::GetTextureAlbedoSize(core, w, h));
    EXPECT_EQ(4, w);
    EXPECT_EQ(2, h);
    EXPECT_TRUE(Enlighten::SystemGuid(*core) == Enlighten::SystemGuid(*core));
    EXPECT_EQ(0, std::memcmp(core->m_Fixed, key.bytes, 16));

    Enlighten::TextureAlbedoWorkspaceMaterialData* albedo = nullptr;
    ASSERT_TRUE(LoadAlbedoWorkspace(albedo, scene, key, -1, false));
    EXPECT_NE(nullptr, albedo->m_Blocks[0].m_Data);
    EXPECT_NE(nullptr, albedo->m_Blocks[1].m_Data);

    Enlighten::RadProbeSetCore* probes = nullptr;
    ASSERT_TRUE(LoadProbeSetCore(probes, scene, key, -1, false));
    for (const Enlighten::DataBlock& block : probes->m_Blocks)
        EXPECT_EQ(36, block.m_Length);
    EXPECT_EQ(9, Enlighten::GetNumberOfProbesInProbeSet(probes));

    // Four objects and 2 + 1 + 2 + 5 blocks.
    EXPECT_EQ(14u, allocator.LiveBlocks());
    // Data blocks carry a tag of their own, so the four objects drop out of this count.
    EXPECT_EQ(10u, allocator.LiveBlocks(Enlighten::kDataBlockTag));
    ReleaseInputWorkspace(workspace);
    ReleaseRadSystemCore(core);
    ReleaseAlbedoWorkspace(albedo);
    ReleaseRadProbeSetCore(probes);
    EXPECT_EQ(0u, allocator.LiveBlocks());
}

TEST_F(GIFilesTest, TruncatedKitFilesAreRefusedAndFreed)
{
    const Hash128 key = Key(0x90);
    struct Case
    {
        const char* kind;
        uint32_t version;
        size_t fixed;
        int blocks;
    };
    const Case cases[] = {{"iws.neo", 15, 16, 6}, {"taw", 3, 16, 2}, {"rsc.neo", 32, 48, 3}, {"rpc.neo", 27, 128, 5}};
    for (const Case& c : cases)
    {
        // For iws.neo the whole file is 8 + 16 + 6 * (8 + 10) = 132 bytes: magic and version, the
        // fixed part, then six blocks with an 8-byte head each. The cuts below then fall at 12,
        // 27, 37 and 131.
        const Bytes whole = KitObject(Enlighten::kObjectMagic, c.version, FixedPart(c.fixed, key),
                                      NumberedBlocks(c.blocks, 10));
        // Inside the fixed part, inside a block head, inside the first block, one byte short (the
        // last block, which the input workspace and the core only skip).
        for (size_t cut : {size_t{12}, 8 + c.fixed + 3, 8 + c.fixed + 8 + 5, whole.size() - 1})
        {
            folder.Write(scene, key, c.kind, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            LogCapture log;
            const bool loaded = LoadKitKind(c.kind, key, false);
            EXPECT_FALSE(loaded) << c.kind << " cut at " << cut;
            EXPECT_TRUE(Has(log, "Failed reading from: '")) << c.kind << " cut at " << cut;
            // The object and some blocks may already exist when the data runs out, so what counts
            // is that nothing stays live, not that nothing was allocated.
            EXPECT_EQ(0u, allocator.LiveBlocks()) << c.kind << " cut at " << cut;
        }
    }
}

TEST_F(GIFilesTest, DeclaredLengthsAreCheckedAgainstTheFileBeforeAllocating)
{
    const Hash128 key = Key(0x21);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // Written without blocks, then given a bare block head by hand: two attributes and a length
    // that is negative as an int32. The huge one below is positive, 2,147,483,632, with 64 bytes
    // behind it. Both stand in block 0, which the core keeps, so the length would otherwise become
    // an allocation size.
    Bytes negativeBlock = KitObject(Enlighten::kObjectMagic, 32, FixedPart(48, key), {});
    Put16(negativeBlock, 0);
    Put16(negativeBlock, 0);
    Put32(negativeBlock, 0x80000000u);
    Bytes hugeBlock = KitObject(Enlighten::kObjectMagic, 32, FixedPart(48, key), {});
    Put16(hugeBlock, 0);
    Put16(hugeBlock, 0);
    Put32(hugeBlock, 0x7FFFFFF0u);
    hugeBlock.resize(hugeBlock.size() + 64, 1);
    const Case cores[] = {{"negative block", negativeBlock}, {"huge block", hugeBlock}};
    for (const Case& c : cores)
    {
        folder.Write(scene, key, "rsc.neo", c.bytes);
        const size_t before = allocator.AllocationCount();
        LogCapture log;
        Enlighten::RadSystemCore* core = nullptr;
        EXPECT_FALSE(LoadRadSystemCore(core, scene, key, -1, false)) << c.name;
        // The object itself, never a block.
        EXPECT_EQ(before + 1, allocator.AllocationCount()) << c.name;
        EXPECT_EQ(0u, allocator.LiveBlocks()) << c.name;
    }

    // Normal textures and chart maps: negative, overflowing, more texels than the file has.
    const Case sized[] = {{"negative width", SizedTexels(-1, 4, 4, 0)},
                          {"negative height", SizedTexels(4, -2, 8, 0)},
                          {"overflow", SizedTexels(0x10000, 0x10000, 4, 0)},
                          {"product above int", SizedTexels(0x7FFFFFFF, 2, 4, 0)},
                          {"short", SizedTexels(8, 8, 63, 0)},
                          {"no height", Bytes{4, 0, 0, 0}}};
    // The products show why the sizes need a wide multiplication: 0x10000 * 0x10000 is 2^32, which
    // wraps to 0 in 32 bits and would pass for an empty image, and 0x7FFFFFFF * 2 wraps to -2. The
    // short case declares 64 texels and has 63.
    for (const Case& c : sized)
    {
        folder.Write(scene, key, "rnt", c.bytes);
        folder.Write(scene, key, "ecm", c.bytes);
        LogCapture log;
        const size_t before = allocator.AllocationCount();
        RadiosityNormalTexture* normals = nullptr;
        EXPECT_FALSE(LoadRadiosityNormalTexture(normals, scene, key, -1, false)) << c.name;
        EXPECT_EQ(before, allocator.AllocationCount()) << c.name;
        GIImageBuffer* charts = nullptr;
        EXPECT_FALSE(LoadChartMap(charts, scene, key, -1, false)) << c.name;
        EXPECT_EQ(nullptr, charts);
        // One message from each of the two loaders.
        EXPECT_EQ(2u, log.Lines().size()) << c.name;
    }
}

TEST_F(GIFilesTest, EngineReadKindsLoadTheirTexels)
{
    const Hash128 key = Key(0x44);
    folder.WriteSystem(scene, key);
    RadiosityNormalTexture* normals = nullptr;
    ASSERT_TRUE(LoadRadiosityNormalTexture(normals, scene, key, -1, false));
    EXPECT_EQ(3, normals->width);
    EXPECT_EQ(2, normals->height);
    // The texels follow a 16-byte header in the same allocation, so there is one live block and
    // one release for both.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(normals) + 16, reinterpret_cast<uint8_t*>(normals->data));
    EXPECT_EQ(100u, normals->data[0]);
    EXPECT_EQ(105u, normals->data[5]);
    EXPECT_EQ(1u, allocator.LiveBlocks(RadiosityNormalTexture::kTag));
    RadiosityNormalTexture::Release(normals);

    GIImageBuffer* charts = nullptr;
    ASSERT_TRUE(LoadChartMap(charts, scene, key, -1, false));
    EXPECT_EQ(4, charts->width);
    EXPECT_EQ(8u, charts->data[7]);
    GIImageBuffer::Destroy(charts);

    // A chart map of width 0 is an empty map, and a success.
    folder.Write(scene, key, "ecm", SizedTexels(0, 5, 0, 0));
    // Cleared so that the non-null check below proves the loader made an object even for an empty
    // map.
    charts = nullptr;
    ASSERT_TRUE(LoadChartMap(charts, scene, key, -1, false));
    ASSERT_NE(nullptr, charts);
    EXPECT_EQ(nullptr, charts->data);
    EXPECT_EQ(0, charts->width);
    GIImageBuffer::Destroy(charts);

    void* visibility = nullptr;
    ASSERT_TRUE(LoadVisibilityData(visibility, scene, key, -1, false));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(visibility) % 16);
    // 39 * 7 = 273, which is 17 as a byte.
    EXPECT_EQ(static_cast<uint8_t>(39 * 7), static_cast<uint8_t*>(visibility)[39]);
    Geo::GeoFree(visibility);
    Bytes shortVisibility = Visibility(40);
    // The length still says 40 while 39 bytes follow.
    shortVisibility.pop_back();
    folder.Write(scene, key, "vis", shortVisibility);
    LogCapture log;
    EXPECT_FALSE(LoadVisibilityData(visibility, scene, key, -1, false));
    // Covers the earlier loads of this test too: the normal texture, both chart maps and the first
    // visibility data must all be gone.
    EXPECT_EQ(0u, allocator.LiveBlocks());
}

class GIStreamTest : public GIFilesTest
{
protected:
    std::string MakeFile(size_t size, size_t truncateTo)
    {
        // i * 13 alone repeats every 256 bytes; adding i / 256 makes each such page differ from
        // the one before, so a read from the wrong window, 4,096 bytes off, does not match by
        // chance.
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + i / 256);
        // Keeps the full pattern even if the file is cut afterwards. The file name is the same on
        // each call, so this describes the newest file.
        pattern = bytes;
        const std::string path = folder.Write(folder.Path(), Key(1), "bin", bytes);
        if (truncateTo != size)
            EXPECT_EQ(0, ::truncate(path.c_str(), static_cast<off_t>(truncateTo)));
        return path;
    }
    Bytes pattern;
};

TEST_F(GIStreamTest, ReadsInsideTheWindowStraddlingItAndPastTheEnd)
{
    const std::string path = MakeFile(6000, 6000);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileRead, 0));
    OlvexGeoStream stream(accessor);
    uint8_t out[16] = {};
    EXPECT_EQ(0u, stream.Read(out, 4, 0));
    ASSERT_EQ(1u, stream.Read(out, 4, 1));
    EXPECT_EQ(0, std::memcmp(out, pattern.data(), 4));
    EXPECT_EQ(0u, stream.WindowStart());
    // A 4-byte read fills the whole window.
    EXPECT_EQ(4096u, stream.WindowFill());

    // 4,092 + 8 crosses the window's end: read straight from the file, the window kept.
    ASSERT_TRUE(stream.SetPosition(4092));
    ASSERT_EQ(2u, stream.Read(out, 4, 2));
    EXPECT_EQ(0, std::memcmp(out, pattern.data() + 4092, 8));
    EXPECT_EQ(0u, stream.WindowStart());
    EXPECT_EQ(4096u, stream.WindowFill());
    EXPECT_EQ(4100, stream.GetPosition());

    // The second window holds the file's last 1,904 bytes.
    ASSERT_EQ(1u, stream.Read(out, 16, 1));
    // The read began at 4,100, yet the window starts at 4,096.
    EXPECT_EQ(4096u, stream.WindowStart());
    EXPECT_EQ(1904u, stream.WindowFill());
    EXPECT_EQ(0, std::memcmp(out, pattern.data() + 4100, 16));
    EXPECT_TRUE(stream.IsOk());

    // Past the end: what there is arrives, the position stays, the stream is no longer ok.
    ASSERT_TRUE(stream.SetPosition(5996));
    std::memset(out, 0, sizeof(out));
    // Eight bytes are asked for and four are left, so one whole element is counted.
    EXPECT_EQ(1u, stream.Read(out, 4, 2));
    EXPECT_EQ(0, std::memcmp(out, pattern.data() + 5996, 4));
    EXPECT_EQ(5996, stream.GetPosition());
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.AuxiliaryFlag());

    // A position no file reaches: nothing is read, whatever the window holds.
    OlvexGeoStream far(accessor);
    ASSERT_EQ(1u, far.Read(out, 4, 1));
    // SetPosition accepts the negative value; it is the next Read that refuses it. The read before
    // has filled the window, so buffered bytes are at hand and must not be given out.
    ASSERT_TRUE(far.SetPosition(-2));
    EXPECT_EQ(0u, far.Read(out, 4, 1));
    EXPECT_FALSE(far.IsOk());
    accessor.Close();
}

TEST_F(GIStreamTest, FilesAroundOneWindowReadWhole)
{
    for (size_t size : {size_t{4095}, size_t{4096}, size_t{4097}})
    {
        // The file is cut from 8,192 bytes to one byte less than a window, exactly a window, or
        // one byte more.
        const std::string path = MakeFile(8192, size);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path.c_str(), kFileRead, 0));
        {
            // One element as large as the file; at 4,097 bytes it no longer fits the window.
            OlvexGeoStream whole(accessor);
            Bytes out(size);
            EXPECT_EQ(1u, whole.Read(out.data(), size, 1)) << size;
            EXPECT_EQ(0, std::memcmp(out.data(), pattern.data(), size)) << size;
            EXPECT_TRUE(whole.IsOk());
        }
        {
            // In small elements, through the windows.
            OlvexGeoStream pieces(accessor);
            Bytes out(size);
            for (size_t at = 0; at < size; ++at)
                ASSERT_EQ(1u, pieces.Read(out.data() + at, 1, 1)) << size << " at " << at;
            EXPECT_EQ(0, std::memcmp(out.data(), pattern.data(), size)) << size;
            uint8_t extra = 0;
            // Reading up to the last byte keeps the stream ok; asking for one more ends that. At
            // 4,096 bytes the file's end is also the window's end, so there is no partly filled
            // window to notice it by.
            EXPECT_EQ(0u, pieces.Read(&extra, 1, 1));
            EXPECT_FALSE(pieces.IsOk());
        }
        accessor.Close();
    }
}

TEST_F(GIStreamTest, WrittenBytesReachTheFile)
{
    const std::string path = folder.Path() + "/written.bin";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileReadWrite, 0));
    Bytes big(9000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 3);
    {
        // This stream is gone before the reading one is made, so the bytes checked below do not
        // come from the writer's own window.
        OlvexGeoStream stream(accessor);
        const uint32_t head[2] = {Enlighten::kObjectMagic, 15};
        EXPECT_EQ(2u, stream.Write(head, 4, 2));
        EXPECT_EQ(1u, stream.Write(big.data(), big.size(), 1));
        EXPECT_EQ(3u, stream.Write(big.data(), 1, 3));
        // 8 bytes of head, 9,000 and 3.
        EXPECT_EQ(9011, stream.GetPosition());
    }
    {
        OlvexGeoStream stream(accessor);
        uint32_t head[2] = {};
        ASSERT_EQ(2u, stream.Read(head, 4, 2));
        EXPECT_EQ(Enlighten::kObjectMagic, head[0]);
        // Read as one element across the boundary of two separate writes.
        Bytes back(9003);
        ASSERT_EQ(1u, stream.Read(back.data(), back.size(), 1));
        EXPECT_EQ(0, std::memcmp(back.data(), big.data(), 9000));
        EXPECT_EQ(0, std::memcmp(back.data() + 9000, big.data(), 3));
    }
    accessor.Close();
}
} // namespace
