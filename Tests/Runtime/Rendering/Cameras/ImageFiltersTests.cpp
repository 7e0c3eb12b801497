// Image filters: list order by component position, removal, the once-only message without
// render textures, the chain a run hands from filter to filter (with every temporary back in the
// pool), which temporary the opaque chain reads; and the blit's pass selection with its error for a pass the material lacks.

#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// The list tests tell filters apart by callback address alone, so two empty bodies are enough;
// those tests add, remove and prepare filters but do not run them.
void FilterA(Object*, RenderTexture*, RenderTexture*) {}
void FilterB(Object*, RenderTexture*, RenderTexture*) {}

// Shared by the list tests here and, through FilterRunTest, by the tests that run filters. Its
// helpers turn positions and filter lists into plain id vectors, so that an expected order can be
// written as a literal.
class ImageFiltersTest : public CameraWorldTest
{
protected:
    // Components at positions 1..count on one game object (the transform is position 0).
    std::vector<InstanceID> Components(int count)
    {
        GameObject& go = CreateGameObjectWithComponents("filters", "Transform", nullptr);
        objects.push_back(&go);
        std::vector<InstanceID> ids;
        for (int i = 0; i < count; ++i)
        {
            // Plain components, linked directly: the checked path allows one of a class.
            Component* component = NewEngineObject<Component>(4, kMemBaseObject);
            // The order of these calls fixes the positions: the Transform already holds 0, so the
            // component added at i = 0 gets position 1 and ids[i] belongs to position i + 1.
            go.AddComponentInternal(component);
            ids.push_back(component->GetInstanceID());
        }
        return ids;
    }
    // Keeps only the receivers of a stage, in list order, so that one comparison checks both the
    // length and the order. Callbacks are dropped, which is why the tests look at them separately
    // where a receiver appears twice.
    static std::vector<InstanceID> Receivers(const dynamic_array<ImageFilter>& list)
    {
        std::vector<InstanceID> ids;
        for (const ImageFilter& filter : list)
            ids.push_back(filter.receiver);
        return ids;
    }
};

// Adds filters out of order and checks where each lands. In these initializers the first value is
// the receiver, the second the callback, and a 1 in the last place sends the filter to the opaque
// stage instead of the final one.
TEST_F(ImageFiltersTest, FiltersRunInComponentOrderAndEqualPositionsInAddingOrder)
{
    const std::vector<InstanceID> c = Components(3); // positions 1, 2, 3
    ASSERT_EQ(ImageFilterReceiverPosition(c[2]), 3);
    ASSERT_EQ(ImageFilterReceiverPosition(c[0]), 1);
    // A receiver without a game object has position -1, below the Transform's 0, which is what
    // puts it at the front of the final stage.
    EXPECT_EQ(ImageFilterReceiverPosition(0), -1);
    ImageFilters filters;
    filters.Add(ImageFilter{c[2], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[0], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[2], &FilterB, 0, 0});
    filters.Add(ImageFilter{c[1], &FilterA, 0, 1});
    filters.Add(ImageFilter{0, &FilterB, 0, 0}); // no game object: first
    // The final stage received positions 3, 1, 3 and -1 and must read -1, 1, 3, 3. The filter of
    // c[1] is missing because it went to the opaque stage.
    EXPECT_EQ(Receivers(filters.FinalStage()), (std::vector<InstanceID>{0, c[0], c[2], c[2]}));
    EXPECT_EQ(filters.FinalStage()[2].callback, &FilterA) << "equal positions keep the adding order";
    EXPECT_EQ(Receivers(filters.OpaqueStage()), (std::vector<InstanceID>{c[1]}));

    // Removal needs both receiver and callback to match: c[2] is in the final stage twice, and
    // only its FilterA entry may go, leaving FilterB at index 2.
    filters.Remove(c[2], &FilterA);
    // No stage is passed to Remove; this filter sits in the opaque stage and has to be found
    // there.
    filters.Remove(c[1], &FilterA);
    EXPECT_EQ(Receivers(filters.FinalStage()), (std::vector<InstanceID>{0, c[0], c[2]}));
    EXPECT_EQ(filters.FinalStage()[2].callback, &FilterB);
    EXPECT_TRUE(filters.OpaqueStage().empty());
}

TEST_F(ImageFiltersTest, ListsFollowComponentOrderWhateverTheAddingOrder)
{
    const std::vector<InstanceID> c = Components(3); // positions 1, 2, 3
    const struct
    {
        const char* name;
        // The numbers are positions rather than indices, because Components() starts at 1; this
        // leaves 0 free for the receiver that has no game object.
        std::vector<int> added; // component k (1-3), 0 for a receiver without a game object
        std::vector<int> expected;
    } cases[] = {
        {"positions 3, 1, 2", {3, 1, 2}, {1, 2, 3}},
        {"reversed", {3, 2, 1}, {1, 2, 3}},
        {"twice the same", {2, 1, 2}, {1, 2, 2}},
        {"no game object goes to the front", {2, 3, 0}, {0, 2, 3}},
    };
    // Turns a table number into an id: 3 becomes c[2], and 0 becomes the id 0. The branch is
    // needed because 0 would otherwise index c at -1.
    auto id = [&](int k) { return k == 0 ? InstanceID(0) : c[static_cast<size_t>(k - 1)]; };
    for (const auto& k : cases)
    {
        // A new list for each row, since filters left from the row before would be sorted in with
        // the new ones.
        ImageFilters filters;
        for (int added : k.added)
            filters.Add(ImageFilter{id(added), &FilterA, 0, 0});
        std::vector<InstanceID> expected;
        for (int e : k.expected)
            expected.push_back(id(e));
        EXPECT_EQ(Receivers(filters.FinalStage()), expected) << k.name;
    }
    // One removal takes every filter of that receiver and callback, in both lists.
    ImageFilters filters;
    // Two equal filters in the final stage and one in the opaque stage, all with the same receiver
    // and callback. The single Remove below must take all three and leave c[0], which has the same
    // callback but another receiver.
    filters.Add(ImageFilter{c[1], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[1], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[1], &FilterA, 0, 1});
    filters.Add(ImageFilter{c[0], &FilterA, 0, 0});
    filters.Remove(c[1], &FilterA);
    EXPECT_EQ(Receivers(filters.FinalStage()), (std::vector<InstanceID>{c[0]}));
    EXPECT_TRUE(filters.OpaqueStage().empty());
}

// The message is given once for the whole process, so this test needs a run in which nothing
// before it has triggered the message. The two calls that need a texture then produce exactly one
// line between them.
TEST_F(ImageFiltersTest, WithoutRenderTexturesTheMessageComesOncePerProcess)
{
    ResetGraphicsCaps(); // whatever an earlier test of the program left: no render textures
    ASSERT_FALSE(RenderTexture::CanCreate()) << "no device in this fixture";
    ImageFilters empty;
    ImageFilters withFilter;
    withFilter.Add(ImageFilter{0, &FilterA, 0, 0});
    LogCapture capture;
    empty.Prepare(false, false, 1); // nothing to prepare: no message
    EXPECT_TRUE(capture.Lines().empty());
    // Two different reasons to need a texture: here a filter is present, and in the next call the
    // list is empty but the first argument asks for the image in a texture. The first call logs,
    // the second stays silent.
    withFilter.Prepare(false, false, 1);
    empty.Prepare(true, false, 1);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << capture.All();
    EXPECT_NE(lines[0].text.find("can't use image filters (npot-RT are not supported or RT are disabled completely)"),
              std::string::npos);
    // Without render textures Prepare leaves the list without a temporary, so code that uses
    // FirstTemporary() has to expect null.
    EXPECT_EQ(withFilter.FirstTemporary(), nullptr);
}

// One recorded callback. The format is stored as a number at the time of the call because the
// temporaries are back in the pool once the run ends, when the pointers serve only for comparison.
struct FilterCall
{
    InstanceID receiver;
    RenderTexture* source;
    RenderTexture* destination;
    int destinationFormat;
};
// Global because a filter callback is a plain function pointer and has nowhere to carry a fixture.
// SetUp empties it, and a test that runs several lists has to empty it before each run.
std::vector<FilterCall> s_FilterCalls;

// Stands in for a real filter: it notes its arguments and draws nothing. It dereferences the
// receiver, so it relies on Run not calling it for an object that is gone. A null destination, the
// back buffer, is recorded with format -1.
void RecordFilter(Object* receiver, RenderTexture* source, RenderTexture* destination)
{
    s_FilterCalls.push_back(
        FilterCall{receiver->GetInstanceID(), source, destination, destination != nullptr ? destination->GetColorFormat() : -1});
}

// Installed as the hook that reports the camera target's size, so that the temporaries can be
// sized without a camera.
bool CameraTarget64(int* width, int* height)
{
    *width = 64;
    *height = 48;
    return true;
}

// Filters over the recording device with the temporary pool; the camera's target is 64 x 48.
class FilterRunTest : public ImageFiltersTest
{
protected:
    // The order matters: the base world comes first, then the render target scope, then the pool,
    // and last the size hook. TearDown undoes this in reverse, so the pool is destroyed while the
    // target scope still exists.
    void SetUp() override
    {
        ImageFiltersTest::SetUp();
        targets = std::make_unique<RenderTargetScope>();
        CreateTempRenderTexturePool();
        GetRenderTargetHooks().currentCameraTargetSize = &CameraTarget64;
        s_FilterCalls.clear();
    }
    void TearDown() override
    {
        DestroyTempRenderTexturePool();
        targets.reset();
        ImageFiltersTest::TearDown();
    }
    // Held by pointer so that TearDown can end the scope before the base class tears down. A plain
    // member would live until the fixture's destructor, which runs after TearDown.
    std::unique_ptr<RenderTargetScope> targets;
};

// Runs one, two and three filters and writes each run as a string of read and written textures.
// For three filters: the first reads F and writes 0, the second reads 0 and writes F again, the
// third reads F and writes D. Two temporaries are therefore enough, and no filter reads the
// texture it writes.
TEST_F(FilterRunTest, EachFilterReadsWhatThePreviousWroteAndEveryTemporaryGoesBack)
{
    ASSERT_TRUE(RenderTexture::CanCreate());
    const std::vector<InstanceID> c = Components(3);
    // Made by the test and not taken from the pool, so it does not count as lent and has to be
    // destroyed at the end.
    RenderTexture* destination = NewRenderTexture(64, 48);
    ASSERT_NE(destination, nullptr);
    struct Case
    {
        const char* name;
        int filters;
        // Per call: which texture is read and written: 'F' first temporary, 'D' destination,
        // a digit the n-th other temporary the run made.
        const char* chain;
    };
    const Case cases[] = {
        {"one filter reads the camera's image, writes the target", 1, "FD"},
        {"two filters meet in one temporary", 2, "F0 0D"},
        {"three filters ping-pong through the first temporary", 3, "F0 0F FD"},
    };
    TempRenderTexturePool& pool = *GetTemporaryTexturePool();
    for (const Case& k : cases)
    {
        ImageFilters filters;
        // Filter i belongs to component i, so the adding order is already the sorted order and
        // call i can be checked against c[i].
        for (int i = 0; i < k.filters; ++i)
            filters.Add(ImageFilter{c[static_cast<size_t>(i)], &RecordFilter, 0, 0});
        filters.Prepare(false, false, 1);
        // Has to be fetched before Run, which gives the temporary back and resets the pointer to
        // null; the naming below still needs its address.
        RenderTexture* first = filters.FirstTemporary();
        ASSERT_NE(first, nullptr) << k.name;
        EXPECT_STREQ(first->GetObjectName(), "ImageEffects Temp");
        s_FilterCalls.clear();
        filters.Run(destination, false, false, false, false);

        std::vector<RenderTexture*> others;
        // Gives a texture its letter by address. A texture that is neither F nor D gets the next
        // digit when first seen and keeps it afterwards, so "F0 0D" shows that the second filter
        // reads the very texture the first one wrote.
        auto name = [&](RenderTexture* t) -> char {
            if (t == first)
                return 'F';
            if (t == destination)
                return 'D';
            auto it = std::find(others.begin(), others.end(), t);
            if (it == others.end())
                it = others.insert(others.end(), t);
            return static_cast<char>('0' + (it - others.begin()));
        };
        // Pairs are joined by a space, with none before the first. If Run makes too few calls, the
        // string comes out short and the comparison after the loop fails.
        std::string chain;
        for (size_t i = 0; i < s_FilterCalls.size(); ++i)
        {
            EXPECT_EQ(s_FilterCalls[i].receiver, c[i]) << k.name;
            chain += (i > 0 ? " " : "") + std::string{name(s_FilterCalls[i].source), name(s_FilterCalls[i].destination)};
        }
        EXPECT_EQ(chain, k.chain) << k.name;
        // After the run the third texture is the one the last filter wrote, here the destination
        // itself.
        EXPECT_EQ(filters.GetThirdTexture(), destination) << k.name;
        EXPECT_EQ(filters.FirstTemporary(), nullptr) << k.name;
        EXPECT_EQ(pool.LentCount(), 0) << k.name;
    }
    DestroyObjectNow(destination);
}

// Follows one frame through two runs of the same list: the opaque run reads the first temporary
// and writes the second, and the final run reads the second and writes the back buffer. The
// temporaries have to survive the first run and be given back by the second.
TEST_F(FilterRunTest, OpaqueStageWritesTheSecondTemporaryThatTheFinalStageReads)
{
    const std::vector<InstanceID> c = Components(2);
    ImageFilters filters;
    filters.Add(ImageFilter{c[0], &RecordFilter, 0, 1});
    filters.Add(ImageFilter{c[1], &RecordFilter, 0, 0});
    filters.Prepare(true, false, 1);
    RenderTexture* first = filters.FirstTemporary();
    RenderTexture* second = filters.SecondTemporary();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetDepthFormat(), 2) << "the camera draws into the first with depth";
    EXPECT_EQ(second->GetDepthFormat(), 0);
    // The third argument selects the opaque stage. Only the filter of c[0] runs, and its output
    // goes to the second temporary although the destination passed in is null.
    filters.Run(nullptr, true, true, false, false);
    ASSERT_EQ(s_FilterCalls.size(), 1u);
    EXPECT_EQ(s_FilterCalls[0].source, first);
    EXPECT_EQ(s_FilterCalls[0].destination, second);
    EXPECT_EQ(filters.GetThirdTexture(), second);
    // The later drawing asks here for the texture that holds the image; after the opaque run the
    // answer has moved from the first temporary to the second.
    EXPECT_EQ(filters.SourceTexture(true, false), second);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 2) << "both stay for the final stage";

    // Same list without a new Prepare: the final stage depends on the temporaries and the third
    // texture that the opaque run left behind.
    filters.Run(nullptr, true, false, false, false);
    ASSERT_EQ(s_FilterCalls.size(), 2u);
    EXPECT_EQ(s_FilterCalls[1].source, second);
    EXPECT_EQ(s_FilterCalls[1].destination, nullptr) << "the back buffer";
    EXPECT_EQ(filters.GetThirdTexture(), nullptr);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
}

// Without opaque filters the first temporary is chosen even with the target bit set. With opaque
// filters only, the target bit decides: clear gives the first, set the second. With both chains, a
// clear target bit gives the first only if the final pass bit is set; the other two combinations
// listed give the second.
TEST_F(FilterRunTest, TheOpaqueChainReadsTheFirstTemporaryUnlessBothChainsShareTheTarget)
{
    const std::vector<InstanceID> c = Components(2);
    ImageFilters opaqueOnly, both, finalOnly;
    opaqueOnly.Add(ImageFilter{c[0], &RecordFilter, 0, 1});
    both.Add(ImageFilter{c[0], &RecordFilter, 0, 1});
    both.Add(ImageFilter{c[1], &RecordFilter, 0, 0});
    finalOnly.Add(ImageFilter{c[1], &RecordFilter, 0, 0});
    const struct
    {
        const char* name;
        ImageFilters* filters;
        int targetFlags, finalPass;
        bool second;
    } cases[] = {
        {"no opaque chain", &finalOnly, 1, 0, false},
        {"no final chain, target bit clear", &opaqueOnly, 0, 0, false},
        {"no final chain, target bit set", &opaqueOnly, 1, 0, true},
        {"both chains, target bit clear, final pass bit set", &both, 0, 1, false},
        {"both chains, target bit clear", &both, 0, 0, true},
        {"both chains, target bit set", &both, 1, 1, true},
    };
    for (const auto& k : cases)
    {
        k.filters->Prepare(true, false, 1);
        ASSERT_NE(k.filters->FirstTemporary(), nullptr) << k.name;
        // Checked for null only where the second is expected. Without this a missing second
        // temporary would equal a null result and the row would pass for nothing; in the other
        // rows a second one need not exist.
        if (k.second)
        {
            ASSERT_NE(k.filters->SecondTemporary(), nullptr) << k.name;
        }
        EXPECT_EQ(k.filters->SelectTexture(k.targetFlags, k.finalPass),
                  k.second ? k.filters->SecondTemporary() : k.filters->FirstTemporary())
            << k.name;
    }
    // Nothing is run here, so no Run hands the temporaries back and the test has to release them
    // itself.
    for (ImageFilters* filters : {&opaqueOnly, &both, &finalOnly})
        filters->ReleaseTemporaries();
}

// The 1 in the third place of the first filter marks it as the one whose output leaves HDR. The
// camera's image is still HDR, but what that filter writes, and what the next one writes, must
// have the default colour format.
TEST_F(FilterRunTest, AnLdrFilterSwitchesTheFollowingTemporariesToTheDefaultFormat)
{
    const std::vector<InstanceID> c = Components(3);
    GfxDevice& device = CurrentGfxDevice();
    // If the two formats were equal, the format checks below would hold without any switch having
    // happened.
    ASSERT_NE(device.DefaultHDRFormat(), device.DefaultColorFormat());
    ImageFilters filters;
    filters.Add(ImageFilter{c[0], &RecordFilter, 1, 0});
    filters.Add(ImageFilter{c[1], &RecordFilter, 0, 0});
    filters.Add(ImageFilter{c[2], &RecordFilter, 0, 0});
    filters.Prepare(false, true, 1);
    ASSERT_NE(filters.FirstTemporary(), nullptr);
    EXPECT_EQ(filters.FirstTemporary()->GetColorFormat(), device.DefaultHDRFormat());
    filters.Run(nullptr, false, false, false, true);
    ASSERT_EQ(s_FilterCalls.size(), 3u);
    EXPECT_EQ(s_FilterCalls[0].destinationFormat, device.DefaultColorFormat());
    EXPECT_EQ(s_FilterCalls[1].destinationFormat, device.DefaultColorFormat());
    // The second filter reads the first one's output, so it needs another target. In a plain chain
    // of three that would be the first temporary, but this one has the HDR format, so a further
    // temporary of the default format is needed.
    EXPECT_NE(s_FilterCalls[1].destination, s_FilterCalls[0].destination);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
}

TEST_F(FilterRunTest, AGoneReceiverIsSkippedAndAMissingCopyShaderIsReported)
{
    const std::vector<InstanceID> c = Components(1);
    constexpr InstanceID kGone = 0x7FFFFF00; // no object has it
    // Guards the premise: if some object did have this id, the filter would run and the test would
    // check something else.
    ASSERT_EQ(FindLoadedObject(kGone), nullptr);
    ImageFilters filters;
    filters.Add(ImageFilter{kGone, &RecordFilter, 0, 0});
    filters.Add(ImageFilter{c[0], &RecordFilter, 0, 0});
    filters.Prepare(false, false, 1);
    filters.Run(nullptr, false, false, false, false);
    ASSERT_EQ(s_FilterCalls.size(), 1u);
    EXPECT_EQ(s_FilterCalls[0].receiver, c[0]);
    // The surviving filter is still treated as the last of the chain: it writes straight to the
    // back buffer, and the skipped one leaves no temporary lent.
    EXPECT_EQ(s_FilterCalls[0].destination, nullptr);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);

    // Needing the image in a texture without final filters copies it with the copy shader.
    ReleaseBlitCopyMaterial();
    ImageFilters none;
    // With no filters at all, a true first argument is enough to make the first temporary, which
    // Run then has to copy to the destination.
    none.Prepare(true, false, 1);
    ASSERT_NE(none.FirstTemporary(), nullptr);
    // Starts after Prepare, so the single expected line can only come from the copy in Run. The
    // failed copy must still give the temporary back.
    LogCapture capture;
    none.Run(nullptr, true, false, false, false);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << capture.All();
    EXPECT_NE(lines[0].text.find("Unable to use Blit. Shader is not yet initialized!"), std::string::npos);
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
}

// Adds nothing to the material fixture and only gives the blit tests a suite name of their own.
class BlitPassTest : public MaterialTest
{
};

// Pass -1 stands for every pass of the material, other numbers for one pass. With a single pass,
// -1 and 0 therefore give the same range, first 0 and count 1, while 1 is already one past the
// end. Numbers below -1 are refused as well.
TEST_F(BlitPassTest, PassesOutsideTheMaterialAreRefusedWithItsNameAndCount)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Test/OnePass", "")));
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->PassCount(), 1);
    // The name is part of the expected message, so it has to be set before the first refused pass.
    material->SetObjectName("Glow");
    struct Case
    {
        int pass;
        bool ok;
        int first, count;
        const char* message;
    };
    const Case cases[] = {
        {-1, true, 0, 1, ""},
        {0, true, 0, 1, ""},
        {1, false, 0, 0, "Invalid pass number (1) for Graphics.Blit. Material=Glow, npasses=1"},
        {2, false, 0, 0, "Invalid pass number (2) for Graphics.Blit. Material=Glow, npasses=1"},
        {-2, false, 0, 0, "Invalid pass number (-2) for Graphics.Blit. Material=Glow, npasses=1"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // Values that no valid range contains, so an accepted pass whose outputs were never
        // written is noticed. For a refused pass the outputs are not checked.
        int first = -7, count = -7;
        EXPECT_EQ(BlitPassRange(*material, c.pass, first, count), c.ok) << c.pass;
        const std::vector<CapturedLine> lines = capture.Lines();
        if (c.ok)
        {
            EXPECT_EQ(first, c.first) << c.pass;
            EXPECT_EQ(count, c.count) << c.pass;
            EXPECT_TRUE(lines.empty()) << capture.All();
        }
        else
        {
            ASSERT_EQ(lines.size(), 1u) << c.pass;
            EXPECT_NE(lines[0].text.find(c.message), std::string::npos) << lines[0].text;
        }
    }
}
} // namespace
