/*
 * Exercises the substance kit directly, from package bytes to rendered pixels. Packages are pushed
 * into a linker, outputs are selected and linked into one block of data, and a render handle is
 * initialised from that block. Inputs and outputs are then pushed to the handle, and Compute
 * delivers images through a callback. The callbacks write into two global lists, which the fixture
 * clears before each test and the tests then inspect.
 */
#include "Platform/Substance/SubstanceKit.h"
#include "Tools/DataWriter/FeltPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace SubstanceKit;

namespace
{
struct Rendered
{
    unsigned id;
    int width, height, mips;
    std::vector<uint8_t> level0;
};
std::vector<Rendered> g_Rendered;
std::vector<std::pair<unsigned, std::pair<unsigned, unsigned>>> g_Collisions;

void* Allocate(size_t size, size_t) { return std::malloc(size); }
void Release(void* data) { std::free(data); }
// Copies the first level at four bytes a texel, so 32 by 32 gives 4096 bytes, and then frees the
// image. The copy must come first, and std::free matches the std::malloc in Allocate.
void OnOutput(Handle*, unsigned id, const OutputImage& image)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(image.data);
    g_Rendered.push_back({id, image.width, image.height, image.mipCount,
                          std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(image.width) * image.height * 4)});
    std::free(image.data);
}
void OnCollision(unsigned kind, unsigned oldId, unsigned newId) { g_Collisions.push_back({kind, {oldId, newId}}); }

// Maps each channel to the same channel of the source. The zeroed description leaves weights off;
// a test that wants the last two numbers of a channel applied turns it on.
ChannelDescription Identity(unsigned source)
{
    ChannelDescription d{};
    for (int c = 0; c < 4; ++c)
        d.channels[c] = {source, c, 0.0f, 1.0f};
    return d;
}
} // namespace

// A linker with the felt package pushed `pushes` times, a shuffled copy of each colour output.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearFailures();
        g_Rendered.clear();
        g_Collisions.clear();
        ASSERT_EQ(0u, CreateContext(&context, {&Allocate, &Release, &OnOutput}));
        ASSERT_EQ(0u, CreateLinkerContext(&linkerContext, 65537, 27));
        // Set before any package is pushed, so that the first collision is already recorded.
        ASSERT_EQ(0u, SetLinkerCallback(linkerContext, 4, &OnCollision));
        ASSERT_EQ(0u, CreateLinkerHandle(&linker, linkerContext));
    }
    void TearDown() override
    {
        // Tests that only use the linker leave the handle null. Handles are released before the
        // contexts they were made from.
        if (handle != nullptr)
            ReleaseHandle(handle);
        ReleaseLinkerHandle(linker);
        ReleaseLinkerContext(linkerContext);
        ReleaseContext(context);
        ClearFailures();
    }
    // Links the given outputs (shuffled from the felt's first instance) into a render handle.
    unsigned LinkShuffled(const ChannelDescription& description, unsigned* shuffled)
    {
        // The shuffle writes the new output's identifier, which the selection below needs, so the
        // order is fixed. Unselecting everything first leaves the shuffled output as the only one
        // linked. Earlier steps are checked here, while the result of the handle's initialisation
        // is returned for the caller to check.
        const std::vector<unsigned char> package = FeltPackage::Bytes();
        EXPECT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
        EXPECT_EQ(0u, LinkerShuffleOutput(linker, shuffled, 0, 0, 2, description));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_UnselectAll, 0));
        EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, *shuffled));
        const unsigned char* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(0u, substanceLinkerHandleLink(linker, &data, &size));
        return substanceHandleInit(&handle, context, data, size, nullptr);
    }
    // Walks the handle's inputs until the kit reports an error, which marks the end, and gives -1
    // for an identifier not found. Positions are looked up each time because they shift when an
    // input is made constant.
    int InputIndex(unsigned identifier)
    {
        InputDesc desc;
        for (unsigned i = 0; GetInputDesc(handle, i, &desc) == 0; ++i)
            if (desc.identifier == identifier)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<uint8_t> Render(unsigned output, int log2Size, int seed)
    {
        // Sizes are powers of two: 5 asks for 32 texels a side. Both the size and the seed must
        // still be inputs of the handle, or InputIndex yields -1 and the pushes cannot succeed.
        const int32_t size[4] = {log2Size, log2Size, 0, 0};
        const int32_t seedValue[4] = {seed, 0, 0, 0};
        EXPECT_EQ(0u, PushInput(handle, 0, InputIndex(FeltPackage::kOutputSizeInput), kInputInteger2, size, nullptr));
        EXPECT_EQ(0u, PushInput(handle, 0, InputIndex(FeltPackage::kRandomSeedInput), kInputInteger1, seedValue, nullptr));
        EXPECT_EQ(0u, PushOutputs(handle, 2, &output, 1, nullptr));
        // Cleared right before Compute, so the single image expected below can only come from this
        // call.
        g_Rendered.clear();
        EXPECT_EQ(0u, Compute(handle, 0));
        EXPECT_EQ(1u, g_Rendered.size());
        return g_Rendered.empty() ? std::vector<uint8_t>() : g_Rendered[0].level0;
    }

    Context* context = nullptr;
    LinkerContext* linkerContext = nullptr;
    LinkerHandle* linker = nullptr;
    Handle* handle = nullptr;
};

TEST_F(KitTest, ComputeRendersTheGraphDeterministicallyAtItsOutputSizeAndSeed)
{
    unsigned shuffled = 0;
    ASSERT_EQ(0u, LinkShuffled(Identity(FeltPackage::kColorOutput), &shuffled));
    const std::vector<uint8_t> first = Render(shuffled, 5, 7);
    ASSERT_EQ(32 * 32 * 4u, first.size());
    EXPECT_EQ(32, g_Rendered[0].width);
    EXPECT_EQ(0, g_Rendered[0].mips); // as asked: a full chain
    // A felt: green dominates every texel, and the texels are not all alike.
    std::set<uint32_t> distinct;
    for (size_t i = 0; i < first.size(); i += 4)
    {
        EXPECT_GT(first[i + 1], first[i]) << "texel " << i / 4;
        EXPECT_EQ(255, first[i + 3]);
        // Packs the three colour bytes into one number, so 16, 32 and 48 become 0x302010. Alpha is
        // left out, being 255 throughout.
        distinct.insert(first[i] | first[i + 1] << 8 | first[i + 2] << 16);
    }
    EXPECT_GT(distinct.size(), 20u);
    // The same size and seed must give the same bytes, both at once and again after a render with
    // seed 8, which shows that the handle carries nothing over from the other seed.
    EXPECT_EQ(first, Render(shuffled, 5, 7));
    const std::vector<uint8_t> reseeded = Render(shuffled, 5, 8);
    EXPECT_NE(first, reseeded);
    EXPECT_EQ(first, Render(shuffled, 5, 7));
    EXPECT_EQ(16 * 16 * 4u, Render(shuffled, 4, 7).size());
}

TEST_F(KitTest, WeightsInvertAChannelAndANormalOutputPointsOutOfTheSurface)
{
    // With weights on, the pair 1, 0 runs a channel backwards: a green of 200 gives an alpha of
    // 55. The comparison allows a difference of one for rounding.
    ChannelDescription inverted = Identity(FeltPackage::kColorOutput);
    inverted.weights = true;
    inverted.channels[3] = {FeltPackage::kColorOutput, 1, 1.0f, 0.0f}; // alpha: inverted green
    unsigned shuffled = 0;
    ASSERT_EQ(0u, LinkShuffled(inverted, &shuffled));
    const std::vector<uint8_t> pixels = Render(shuffled, 3, 1);
    for (size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_NEAR(255 - pixels[i + 1], pixels[i + 3], 1) << "texel " << i / 4;

    const std::vector<uint8_t> package = FeltPackage::Bytes();
    // The fixture's linker has its selection narrowed to the shuffled output, so the normal output
    // gets a linker of its own.
    LinkerHandle* normalLinker = nullptr;
    ASSERT_EQ(0u, CreateLinkerHandle(&normalLinker, linkerContext));
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(normalLinker, package.data(), package.size()));
    ASSERT_EQ(0u, substanceLinkerHandleSelectOutputs(normalLinker, Substance_Linker_Select_Select, FeltPackage::kNormalOutput));
    const unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(0u, substanceLinkerHandleLink(normalLinker, &data, &size));
    // The handle from the first half is released before its pointer is overwritten, since TearDown
    // releases only the last one.
    ReleaseHandle(handle);
    ASSERT_EQ(0u, substanceHandleInit(&handle, context, data, size, nullptr));
    const std::vector<uint8_t> normals = Render(FeltPackage::kNormalOutput, 4, 1);
    // A normal's component is stored as a byte with zero near 128, so anything above that points
    // outward.
    for (size_t i = 0; i < normals.size(); i += 4)
        EXPECT_GT(normals[i + 2], 128) << "texel " << i / 4; // z of every normal is positive
    // TearDown knows only the fixture's linker, so this one is released here.
    ReleaseLinkerHandle(normalLinker);
}

TEST_F(KitTest, ASecondInstanceIsRenumberedThroughTheCallback)
{
    const std::vector<unsigned char> package = FeltPackage::Bytes();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    // One instance has nothing to collide with; the second push repeats every identifier and
    // triggers the callback.
    EXPECT_TRUE(g_Collisions.empty());
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    std::map<unsigned, std::set<unsigned>> renamed; // kind -> old identifiers
    std::set<unsigned> fresh;
    for (const auto& c : g_Collisions)
    {
        // Kind 0 stands for outputs and kind 1 for inputs. Sets make the check independent of the
        // order in which collisions are reported.
        renamed[c.first].insert(c.second.first);
        EXPECT_NE(c.second.first, c.second.second);
        fresh.insert(c.second.second);
    }
    EXPECT_EQ((std::set<unsigned>{FeltPackage::kColorOutput, FeltPackage::kNormalOutput}), renamed[0]);
    EXPECT_EQ((std::set<unsigned>{FeltPackage::kOutputSizeInput, FeltPackage::kRandomSeedInput, FeltPackage::kTintInput}),
              renamed[1]);
    // Both instances' outputs can be selected under their own identifiers.
    for (const auto& c : g_Collisions)
    {
        // Only outputs can be selected, so renamed inputs are passed over. The first instance
        // keeps its original identifiers, as the last check shows.
        if (c.first == 0)
        {
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, c.second.second));
        }
    }
    EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, FeltPackage::kColorOutput));
}

TEST_F(KitTest, AConstantInputLeavesTheHandlesInputsAndFixesTheSize)
{
    const std::vector<unsigned char> package = FeltPackage::Bytes();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    // Exponents again: 2 and 3 give the 4 by 8 image checked at the end. The constant is set
    // before linking so that it becomes part of the linked block.
    const int32_t size[4] = {2, 3, 0, 0};
    ASSERT_EQ(0u, LinkerSetConstantInput(linker, FeltPackage::kOutputSizeInput, size));
    EXPECT_EQ(kErrorUnknownIdentifier, LinkerSetConstantInput(linker, 77, size));
    ASSERT_EQ(0u, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, FeltPackage::kColorOutput));
    const unsigned char* data = nullptr;
    size_t bytes = 0;
    ASSERT_EQ(0u, substanceLinkerHandleLink(linker, &data, &bytes));
    ASSERT_EQ(0u, substanceHandleInit(&handle, context, data, 0, nullptr)); // the block knows its size
    EXPECT_EQ(-1, InputIndex(FeltPackage::kOutputSizeInput));
    // Without the size two inputs remain, the tint at position 1, so asking for position 2 must
    // fail.
    EXPECT_EQ(1, InputIndex(FeltPackage::kTintInput));
    InputDesc past;
    EXPECT_NE(0u, GetInputDesc(handle, 2, &past));
    // Render is not used here because it pushes the output size, which this handle no longer has.
    const unsigned output = FeltPackage::kColorOutput;
    ASSERT_EQ(0u, PushOutputs(handle, 2, &output, 1, nullptr));
    ASSERT_EQ(0u, Compute(handle, 0));
    ASSERT_EQ(1u, g_Rendered.size());
    EXPECT_EQ(4, g_Rendered[0].width);
    EXPECT_EQ(8, g_Rendered[0].height);
}

TEST_F(KitTest, DamagedPackagesAndInjectedFailuresAnswerErrorCodes)
{
    const std::vector<unsigned char> package = FeltPackage::Bytes();
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Each case breaks the good package in one way: cut short, extended, or altered in place. The
    // last sets bytes 18 and 19 to 0xFF, claiming 65535 inputs that the data cannot hold.
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte short", std::vector<unsigned char>(package.begin(), package.end() - 1)},
        {"one byte more", package},
        {"wrong magic", package},
        {"huge input count", package},
    };
    cases[2].bytes.push_back(0);
    cases[3].bytes[0] = 'X';
    // After the magic, version, graph count and the 2+4-byte prototype name: the input count.
    cases[4].bytes[12 + 2 + 4] = 0xFF, cases[4].bytes[12 + 2 + 4 + 1] = 0xFF;
    for (const Case& c : cases)
        EXPECT_EQ(kErrorDamagedData, substanceLinkerHandlePushAssemblyMemory(linker, c.bytes.data(), c.bytes.size()))
            << c.what;

    // The last argument limits the failure to one call, so the same push succeeds right after.
    // That also shows the linker survives the five rejected packages.
    FailCall(kCallPushAssemblyMemory, 42, 1);
    EXPECT_EQ(42u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    EXPECT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    unsigned id = 0;
    EXPECT_EQ(kErrorUnsupportedFormat, LinkerShuffleOutput(linker, &id, 7, 0, 2, Identity(FeltPackage::kColorOutput)));
    // Armed before linking, yet only Compute is affected: LinkShuffled still has to succeed.
    FailCall(kCallCompute, 9);
    unsigned shuffled = 0;
    ASSERT_EQ(0u, LinkShuffled(Identity(FeltPackage::kColorOutput), &shuffled));
    ASSERT_EQ(0u, PushOutputs(handle, 2, &shuffled, 1, nullptr));
    EXPECT_EQ(9u, Compute(handle, 0));
    // A failed Compute must not deliver an image; the list has been empty since SetUp.
    EXPECT_TRUE(g_Rendered.empty());
    EXPECT_EQ(8, CallCount(kCallPushAssemblyMemory)); // five damaged, the failed, the good and the linked one
}
