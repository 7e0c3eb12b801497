/*
 * Drives procedural materials from load to finished texture and checks what was uploaded, logged
 * and asked of the Substance kit. NewFelt makes a material whose loading can queue work for the
 * worker, Settle pumps the system until that work is done, and the pixels are then read from the
 * uploads recorded for an output texture. Calls to the kit are counted and can be made to fail,
 * and tests that count them clear the counters first. Materials made without a package and with
 * loading behaviour 3 generate nothing, which leaves their values and counters to the test.
 */
#include "Tests/Runtime/Procedural/ProceduralTestSupport.h"

#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Files/AsyncReadManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Procedural/SubstanceOutputCache.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace
{
// The last upload is the picture the texture shows now; the placeholder and older pictures come
// before it. A texture with no uploads gives an empty vector.
std::vector<uint8_t> LastPixels(const std::vector<RecordedUpload>& uploads)
{
    return uploads.empty() ? std::vector<uint8_t>() : uploads.back().bytes;
}
} // namespace

// ---------------------------------------------------------------- textures and generation

// A threaded load counts for the procedural system from the loading thread's work until the main
// thread has integrated it.
TEST_F(ProceduralTest, ALoadCountsAsPendingUntilItIsIntegrated)
{
    // The managers may already be in place from elsewhere; they are made here just when absent,
    // and one that was found is left alone at the end.
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
    {
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    ASSERT_EQ(system->PendingLoads(), 0);
    LoadOperation* load = new LoadOperation();
    // Called directly on this thread, so the count can be read between the loading half and the
    // main thread's half.
    load->Perform();
    EXPECT_EQ(system->PendingLoads(), 1);
    load->IntegrateMainThread();
    EXPECT_EQ(system->PendingLoads(), 0);
    load->Release();
    if (ownManager)
        DestroyPersistentManager();
}

TEST_F(ProceduralTest, ATextureShowsTheRedPlaceholderUntilItsFirstOutputThenUpdatesInPlace)
{
    ProceduralMaterial* felt = NewFelt();
    ProceduralTexture* colour = Output(felt, 0);
    std::vector<RecordedUpload> uploads = UploadsOf(colour);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(1, uploads[0].width);
    EXPECT_EQ(5, uploads[0].format);
    EXPECT_EQ(1u, uploads[0].flags);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), uploads[0].bytes);
    EXPECT_EQ(kUploadPlaceholder, colour->GetOutputDesc().uploadState);

    Settle();
    EXPECT_EQ(0, felt->GetPendingGenerations());
    uploads = UploadsOf(colour);
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ(8, uploads[1].width);
    EXPECT_EQ(4, uploads[1].format); // RAW: 8-bit RGBA
    EXPECT_EQ(2u, uploads[1].flags); // a new size: a new device texture
    EXPECT_EQ(8u * 8u * 4u, uploads[1].bytes.size());
    EXPECT_EQ(kUploadGenerated, colour->GetOutputDesc().uploadState);
    // The felt is green, not the placeholder's red.
    for (size_t i = 0; i < uploads[1].bytes.size(); i += 4)
        EXPECT_GT(uploads[1].bytes[i + 1], uploads[1].bytes[i]) << "texel " << i / 4;

    // The tint feeds the light end of the green levels, so the pixels change while size and format
    // stay.
    const float tint[4] = {0.1f, 0.9f, 0.1f, 0};
    ASSERT_TRUE(felt->SetInputByName("tint", tint));
    felt->RebuildTextures();
    Settle();
    uploads = UploadsOf(colour);
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ(0u, uploads[2].flags); // same size, mips and format: updated in place
    EXPECT_NE(uploads[1].bytes, uploads[2].bytes);
}

TEST_F(ProceduralTest, TheSeedChangesTheImageAndSettingItBackGivesTheFirstAgain)
{
    ProceduralMaterial* felt = NewFelt();
    Settle();
    const std::vector<uint8_t> first = LastPixels(UploadsOf(Output(felt, 0)));
    ASSERT_FALSE(first.empty());
    // Four scalars are handed over whatever the input's width; a seed uses the first. A failed
    // assertion here leaves the lambda, not the test.
    auto reseed = [&](float seed) {
        const float value[4] = {seed, 0, 0, 0};
        ASSERT_TRUE(felt->SetInputByName("$randomseed", value));
        felt->RebuildTextures();
        Settle();
    };
    reseed(5);
    const std::vector<uint8_t> other = LastPixels(UploadsOf(Output(felt, 0)));
    EXPECT_NE(first, other);
    reseed(1);
    EXPECT_EQ(first, LastPixels(UploadsOf(Output(felt, 0))));

    // An integer value that was not rounded on the way in (2.9) reaches the kit truncated.
    reseed(2);
    const std::vector<uint8_t> two = LastPixels(UploadsOf(Output(felt, 0)));
    // Moves away from seed 2, so that a rebuild which ignored the next change would leave seed 3's
    // picture and fail.
    reseed(3);
    // Writing the request directly goes round the rounding in SetInputByName, which would turn 2.9
    // into 3. The changed flag then has to be set by hand, and truncation gives 2.
    SubstanceInput* seed = felt->GetRequest().FindInput("$randomseed");
    seed->value.scalar[0] = 2.9f;
    seed->flags |= kInputChanged;
    felt->RebuildTextures();
    Settle();
    EXPECT_EQ(two, LastPixels(UploadsOf(Output(felt, 0))));
}

TEST_F(ProceduralTest, TwoRebuildsInOneFrameQueueOneGenerationAndSettleAtZero)
{
    ProceduralMaterial* felt = NewFelt();
    Settle();
    const size_t before = UploadsOf(Output(felt, 0)).size();
    const float tint[4] = {0.3f, 0.7f, 0.3f, 0};
    felt->SetInputByName("tint", tint);
    felt->RebuildTextures();
    felt->RebuildTextures();
    // The second call finds a generation already waiting and joins it, so the counter stays at 1
    // and a single upload follows.
    EXPECT_EQ(1, felt->GetPendingGenerations());
    Settle();
    EXPECT_EQ(0, felt->GetPendingGenerations());
    EXPECT_EQ(before + 1, UploadsOf(Output(felt, 0)).size());

    // A rebuild while the load's link is still queued joins the generation that link brings.
    ProceduralMaterial* fresh = NewFelt();
    // Loading has already counted one generation for this material, so the rebuild must leave the
    // count at 1, not 2.
    fresh->RebuildTextures();
    EXPECT_EQ(1, fresh->GetPendingGenerations());
    Settle();
    EXPECT_EQ(0, fresh->GetPendingGenerations());
    EXPECT_EQ(kUploadGenerated, Output(fresh, 0)->GetOutputDesc().uploadState);
}

TEST_F(ProceduralTest, AFailedRenderIsReportedAndSettlesThePendingGeneration)
{
    ProceduralMaterial* felt = NewFelt();
    Settle();
    // Makes the compute call return 13, which ends up in the message. The generation still has to
    // be taken off the counter, or the material would look busy for good.
    SubstanceKit::FailCall(SubstanceKit::kCallCompute, 13);
    const float tint[4] = {0.3f, 0.7f, 0.3f, 0};
    felt->SetInputByName("tint", tint);
    felt->RebuildTextures();
    Settle();
    EXPECT_EQ(0, felt->GetPendingGenerations());
    EXPECT_EQ(1, CountMessages("Failed to start substance computation Material(felt) Error Code (13)"));
}

// The damage shows when the package is pushed to the linker, after the load has counted its
// generation, so the failure has to settle that count as well as mark the material.
TEST_F(ProceduralTest, ADamagedPackageBreaksItsMaterialAndTheTextureKeepsItsPlaceholder)
{
    FeltOptions options;
    options.damagedPackage = true;
    ProceduralMaterial* felt = NewFelt(options);
    Settle();
    EXPECT_TRUE(felt->IsBroken());
    EXPECT_EQ(0, felt->GetPendingGenerations()); // the generation asked for at load is settled
    EXPECT_EQ(1, CountMessages("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    EXPECT_EQ(kUploadPlaceholder, Output(felt, 0)->GetOutputDesc().uploadState);
    EXPECT_EQ(1u, UploadsOf(Output(felt, 0)).size());
    // Broken for good: a rebuild queues nothing.
    felt->RebuildTextures();
    EXPECT_FALSE(system->HasPendingWork());
}

// A missing package is noticed during loading itself: the material is broken before Settle runs,
// and no generation was counted.
TEST_F(ProceduralTest, AMaterialWithoutItsPackageIsBrokenAndNeverQueued)
{
    FeltOptions options;
    options.withPackage = false;
    ProceduralMaterial* felt = NewFelt(options);
    EXPECT_TRUE(felt->IsBroken());
    EXPECT_EQ(0, felt->GetPendingGenerations());
    Settle();
    felt->RebuildTextures();
    EXPECT_FALSE(system->HasPendingWork());
    EXPECT_EQ(1u, UploadsOf(Output(felt, 0)).size()); // the placeholder only
}

TEST_F(ProceduralTest, PixelReadsNeedTheRawFormatAndAReadableMaterial)
{
    // This material is neither RAW nor readable. It gets the format message alone, so the format
    // is checked first, and the readable message further down is counted once, for the second
    // material.
    FeltOptions compressed;
    compressed.format = 0;
    ProceduralMaterial* felt = NewFelt(compressed);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0xAB);
    EXPECT_FALSE(Output(felt, 0)->ReadPixels32(pixels.data()));
    EXPECT_EQ(1, CountMessages("Substance felt should be set to RAW in order to use GetPixels32 on its texture outputs."));

    FeltOptions raw;
    ProceduralMaterial* notReadable = NewFelt(raw);
    EXPECT_FALSE(Output(notReadable, 0)->ReadPixels32(pixels.data()));
    EXPECT_EQ(1, CountMessages("The isReadable property of Substance felt should be set to true"));

    raw.flags = kSubstanceReadable;
    ProceduralMaterial* readable = NewFelt(raw);
    // The readable flag allows the read, but the generated pixels exist once the work is settled;
    // they must equal the uploaded bytes exactly.
    Settle();
    ASSERT_TRUE(Output(readable, 0)->ReadPixels32(pixels.data()));
    EXPECT_EQ(LastPixels(UploadsOf(Output(readable, 0))), pixels);
}

// ---------------------------------------------------------------- material data

TEST_F(ProceduralTest, InputValuesAreRoundedClampedAndMatchedToTheirEnumeration)
{
    FeltOptions options;
    options.withPackage = false; // values only: nothing is generated
    // Loading behaviour 3 is what keeps a material without a package from being broken; with the
    // default of 1 it would be.
    options.loadingBehavior = 3;
    ProceduralMaterial* felt = NewFelt(options);
    ASSERT_FALSE(felt->IsBroken());
    SubstanceInput integer;
    integer.internalType = SubstanceKit::kInputInteger1;
    integer.flags = kInputClamp;
    integer.minimum = 0, integer.maximum = 3;
    SubstanceInput enumeration;
    enumeration.type = 7;
    enumeration.internalType = SubstanceKit::kInputInteger1;
    enumeration.enumValues = {{4, "four"}, {6, "six"}};
    // For the integer, 2.6 rounds to 3 and 2.4 to 2, while -4 and 9 are clamped to the range 0 to
    // 3. For the enumeration, 6 is an entry and is kept; 5 is not one and becomes 4.
    struct Case
    {
        SubstanceInput* input;
        float value;
        float expected;
    } cases[] = {
        {&integer, 2.6f, 3}, {&integer, -4, 0}, {&integer, 2.4f, 2}, {&integer, 9, 3},
        {&enumeration, 6, 6}, {&enumeration, 5, 4},
    };
    for (const Case& c : cases)
    {
        const float value[4] = {c.value, 0, 0, 0};
        felt->SetInputValue(*c.input, value);
        EXPECT_EQ(c.expected, c.input->value.scalar[0]) << c.value;
    }
    // The same value again marks nothing.
    integer.flags = kInputClamp;
    // The last integer row, 9 clamped to 3, left 3 in the input, so this is a repeat and the
    // changed flag must stay clear.
    const float three[4] = {3, 0, 0, 0};
    felt->SetInputValue(integer, three);
    EXPECT_EQ(0u, integer.flags & kInputChanged);
}

TEST_F(ProceduralTest, TimeAnimationUpdatesAtItsRateAndAtOnceWhenTheClockGoesBack)
{
    FeltOptions options;
    options.withPackage = false;
    options.loadingBehavior = 3;
    ProceduralMaterial* felt = NewFelt(options);
    SubstanceInput time;
    // The felt's own inputs have no time, so one is added by name for UpdateAnimation to find.
    time.name = "$time";
    felt->GetRequest().m_Inputs.push_back(time);
    // The rate is in milliseconds and counts from the last applied time: 1.03 comes 30 ms after
    // 1.0 and is held back, 1.06 comes 60 ms after it and passes. Going back to 0.5 passes at
    // once, because waiting for the clock to catch up would freeze the animation.
    felt->SetAnimationUpdateRate(42);
    auto timeValue = [&]() { return felt->GetRequest().FindInput("$time")->value.scalar[0]; };
    felt->UpdateAnimation(1.0f);
    EXPECT_EQ(1.0f, timeValue());
    felt->UpdateAnimation(1.03f);
    EXPECT_EQ(1.0f, timeValue()); // within 42 ms
    felt->UpdateAnimation(1.06f);
    EXPECT_EQ(1.06f, timeValue());
    felt->UpdateAnimation(0.5f);
    EXPECT_EQ(0.5f, timeValue());
    // A rate of 0 switches the animation off: 9.0 is far past the last applied time and still
    // changes nothing.
    felt->SetAnimationUpdateRate(0);
    felt->UpdateAnimation(9.0f);
    EXPECT_EQ(0.5f, timeValue());
}

namespace
{
// A material as files of stored versions 1 and 2 hold it: one size for both sides.
struct OldProceduralMaterial
{
    // Set by the test to 1 or 2 and declared to the transfer ahead of the field, so the data is
    // read as that stored version.
    int version = 2;
    int32_t maximumSize = 10;
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(maximumSize, "m_MaximumSize");
    }
};
} // namespace

TEST_F(ProceduralTest, StoredVersionsOneAndTwoReadTheirMaximumSizeIntoWidthAndHeight)
{
    for (const int version : {1, 2})
    {
        SCOPED_TRACE(version);
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ProduceObject<ProceduralMaterial>(kMemBaseObject, kCreateObjectDefault));
        Object::AssignNewInstanceID(material);
        objects.push_back(material);
        OldProceduralMaterial old;
        old.version = version;
        Convert(old, *material);
        EXPECT_EQ(10, material->GetWidth());
        EXPECT_EQ(10, material->GetHeight());
    }
}

TEST_F(ProceduralTest, AStoredFormatOutsideZeroToThreeReadsAsZero)
{
    FeltOptions options;
    options.withPackage = false;
    options.loadingBehavior = 3;
    ProceduralTexture* written = Output(NewFelt(options), 0);
    for (const int stored : {7, 2})
    {
        // Set again in each pass, because writing also corrects the object in memory: after the
        // pass with 7 it holds 0.
        written->GetOutputDescForWriting().format = stored;
        dynamic_array<uint8_t> bytes(kMemSerialization);
        {
            // The writer sees the stored value; memory is corrected after the write.
            bytes = WriteDirect(*written);
        }
        ProceduralTexture* read = static_cast<ProceduralTexture*>(ProduceObject<ProceduralTexture>(kMemTexture, kCreateObjectDefault));
        Object::AssignNewInstanceID(read);
        objects.push_back(read);
        ReadStreamed<DirectReadSerializer>(bytes, *read);
        EXPECT_EQ(stored == 7 ? 0 : 2, read->GetOutputDesc().format);
        EXPECT_EQ(stored == 7 ? 0 : 2, written->GetOutputDesc().format);
    }
}

// ---------------------------------------------------------------- system

TEST_F(ProceduralTest, ProcessorBytesAndBudgetsFollowTheUsageModeAndTheLevel)
{
    // lastNine is the last index that gets 9; the rest get 1. Eight processors in mode 2 fill
    // indexes 0 to 3, half of them, and a single processor still gets index 0. Mode 1 leaves index
    // 0 alone, and mode 0 fills the 32 entries.
    struct Case
    {
        int processors, mode, lastNine;
    } cases[] = {{8, 2, 3}, {8, 1, 0}, {1, 2, 0}, {8, 0, 31}};
    for (const Case& c : cases)
    {
        SubstanceKit::Resources resources;
        FillSubstanceResources(resources, c.processors, c.mode, 7);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i <= c.lastNine ? 9 : 1, resources.processors[i]) << c.processors << " " << c.mode << " " << i;
        EXPECT_EQ(7u, resources.memoryBudget);
    }
    // Level 4 gives a budget of 1 and level 0 gives 64 x 1024 x 1024. The same two values tell an
    // idle handle from the active one further down.
    EXPECT_EQ(1u, SubstanceBudgetForLevel(4));
    EXPECT_EQ(0x4000000u, SubstanceBudgetForLevel(0));

    // A batch's handle goes idle after its first generation; generating the second material
    // again makes its handle the active one and leaves the first one idle.
    ProceduralMaterial* first = NewFelt();
    Settle();
    ProceduralMaterial* second = NewFelt();
    Settle();
    const float tint[4] = {0.5f, 0.5f, 0.5f, 0};
    second->SetInputByName("tint", tint);
    second->RebuildTextures();
    Settle();
    SubstanceKit::Resources resources;
    ASSERT_TRUE(SubstanceKit::LastResources(second->GetRequest().KitHandle(), &resources));
    EXPECT_EQ(0x4000000u, resources.memoryBudget);
    ASSERT_TRUE(SubstanceKit::LastResources(first->GetRequest().KitHandle(), &resources));
    EXPECT_EQ(1u, resources.memoryBudget);
}

TEST_F(ProceduralTest, ResultsOfFiftyMaterialsAreIntegratedFortyThenTenSmallestFirst)
{
    FeltOptions options;
    options.withPackage = false;
    options.loadingBehavior = 3;
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 50; ++i)
    {
        materials.push_back(NewFelt(options));
        // Nothing is generated here, so the count that integration takes off again is put on by
        // hand.
        materials.back()->AddPendingGenerations(1);
    }
    // Once sorted by id, index i is also the place in the order of integration, so the check below
    // can split the list at 40.
    std::sort(materials.begin(), materials.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // Handed in in reverse id order: the order of integration is the ids'.
    for (auto it = materials.rbegin(); it != materials.rend(); ++it)
    {
        SubstanceCommand output;
        output.kind = kCmdOutputReady;
        output.materialID = (*it)->GetInstanceID();
        output.textureID = Output(*it, 0)->GetInstanceID();
        // One RGBA texel from the kit's own allocator, because the system takes over the image
        // with the result.
        output.image.data = SubstanceOnMalloc(4, 16);
        output.image.width = output.image.height = 1;
        output.image.mipCount = 1;
        system->PushResult(output, true);
    }
    // One update takes in 40 materials, the smallest ids first. The other ten stay counted, and no
    // fence is placed while their results are waiting.
    system->Update(true);
    EXPECT_EQ(10u, system->MaterialsWithResults());
    for (size_t i = 0; i < materials.size(); ++i)
        EXPECT_EQ(i < 40 ? 0 : 1, materials[i]->GetPendingGenerations()) << i;
    EXPECT_EQ(0, system->OutstandingFences());
    system->Update(true);
    EXPECT_EQ(0u, system->MaterialsWithResults());
    for (ProceduralMaterial* material : materials)
        EXPECT_EQ(0, material->GetPendingGenerations());
    // The last integration placed a fence: loading is not done until the worker passed it.
    EXPECT_EQ(1, system->OutstandingFences());
    EXPECT_TRUE(IsProceduralSystemProcessing());
    Settle();
    EXPECT_EQ(0, system->OutstandingFences());
    EXPECT_FALSE(IsProceduralSystemProcessing());
}

// ---------------------------------------------------------------- linking

TEST_F(ProceduralTest, APackageIsPushedOncePerPrototypeAndAgainForARepeatedOne)
{
    // One push brings each prototype of the package once. Two materials of the felt graph need it
    // twice, so the package is pushed twice; felt and baize are both served by a single push.
    struct Case
    {
        const char* second;
        int pushes;
    } cases[] = {{"felt", 2}, {"baize", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.second);
        SubstanceArchive* package = NewPackage(FeltPackage::Bytes("felt", "baize"));
        SubstanceKit::ClearFailures();
        FeltOptions options;
        options.package = package;
        ProceduralMaterial* a = NewFelt(options);
        options.prototype = c.second;
        // Made before Settle runs, so that both materials are linked in one batch.
        ProceduralMaterial* b = NewFelt(options);
        Settle();
        EXPECT_EQ(c.pushes, SubstanceKit::CallCount(SubstanceKit::kCallPushAssemblyMemory));
        EXPECT_EQ(a->GetRequest().handle, b->GetRequest().handle); // one batch, one handle
        for (ProceduralMaterial* m : {a, b})
        {
            EXPECT_FALSE(m->IsBroken());
            EXPECT_EQ(kUploadGenerated, Output(m, 0)->GetOutputDesc().uploadState);
        }
        // Equal inputs, equal pixels, whichever instance rendered them.
        EXPECT_EQ(LastPixels(UploadsOf(Output(a, 0))), LastPixels(UploadsOf(Output(b, 0))));
    }
}

TEST_F(ProceduralTest, AMaterialThatStoresItsLinkInThePackageSkipsTheLinkerNextTime)
{
    FeltOptions options;
    options.flags = kSubstanceStoreLinkedData;
    options.package = NewPackage(FeltPackage::Bytes());
    ProceduralMaterial* first = NewFelt(options);
    // The first link must be finished before the second material is made, or there would be no
    // stored link to find.
    Settle();
    ASSERT_FALSE(first->IsBroken());
    // The linked data is held by the package, so the handle just borrows it and a later material
    // over the same package can use it.
    EXPECT_TRUE(first->GetRequest().handle->dataBelongsToPackage);
    SubstanceKit::ClearFailures();
    ProceduralMaterial* second = NewFelt(options);
    Settle();
    EXPECT_EQ(0, SubstanceKit::CallCount(SubstanceKit::kCallLink));
    ASSERT_NE(nullptr, second->GetRequest().handle);
    EXPECT_TRUE(second->GetRequest().handle->dataBelongsToPackage);
    EXPECT_EQ(LastPixels(UploadsOf(Output(first, 0))), LastPixels(UploadsOf(Output(second, 0))));
}

TEST_F(ProceduralTest, AnInputMissingFromTheLinkFailsItsMaterialUnlessItIsAConstant)
{
    FeltOptions options;
    // Size and seed are constants here and are no longer inputs of the link, so not finding them
    // must pass without a message. The width of 8 shows that the size, 2 to the power 3, was still
    // used.
    options.flags = kSubstanceConstantSizeAndSeed;
    ProceduralMaterial* constant = NewFelt(options);
    Settle();
    EXPECT_FALSE(constant->IsBroken());
    EXPECT_EQ(0, CountMessages("Failed to pack substances (SubstanceInputDesc)"));
    EXPECT_EQ(8, UploadsOf(Output(constant, 0)).back().width); // the constant size

    FeltOptions extra;
    extra.extraInput = "weave density";
    ProceduralMaterial* missing = NewFelt(extra);
    Settle();
    EXPECT_TRUE(missing->IsBroken());
    EXPECT_EQ(1, CountMessages("Failed to pack substances (SubstanceInputDesc)"));
}

TEST_F(ProceduralTest, AnAlphaSourceGivesItsRedChannelAsAlphaOrItsInverse)
{
    for (const bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted);
        FeltOptions options;
        options.alphaFromNormal = true;
        options.alphaInverted = inverted;
        ProceduralMaterial* felt = NewFelt(options);
        Settle();
        ASSERT_FALSE(felt->IsBroken());
        const std::vector<uint8_t> colour = LastPixels(UploadsOf(Output(felt, 0)));
        const std::vector<uint8_t> normal = LastPixels(UploadsOf(Output(felt, 1)));
        ASSERT_EQ(colour.size(), normal.size());
        ASSERT_FALSE(colour.empty());
        for (size_t i = 0; i < colour.size(); i += 4)
        {
            // A red value of 200 in the normal output gives alpha 200, or 55 when inverted. The
            // tolerance of 1 allows for rounding.
            const int expected = inverted ? 255 - normal[i] : normal[i];
            EXPECT_NEAR(expected, colour[i + 3], 1) << "texel " << i / 4;
            EXPECT_GT(colour[i + 1], colour[i]) << "texel " << i / 4; // the colour itself stays the felt's
        }
    }
}

TEST_F(ProceduralTest, TwoImageInputsWithOneImageReportTheMissingImage)
{
    FeltOptions options;
    options.withImages = true;
    ProceduralMaterial* felt = NewFelt(options);
    Settle();
    EXPECT_FALSE(felt->IsBroken());
    EXPECT_EQ(0, CountMessages("Failed to apply substance input image"));
    // The load made an entry for both image inputs. Cutting the list to one leaves the second
    // input without an entry; this is reported once and the render still goes on.
    felt->GetRequest().inputImages.resize(1);
    felt->RebuildTextures();
    Settle();
    EXPECT_EQ(1, CountMessages("Failed to apply substance input image Material(felt) Error Code (0)"));
    EXPECT_EQ(kUploadGenerated, Output(felt, 0)->GetOutputDesc().uploadState);
}

// The run asks the main thread for an image input's texture and pushes the copy, rows from the
// top; a texture whose pixels cannot be read (another material's output, not readable) gives
// opaque red and says why.
TEST_F(ProceduralTest, ImageInputsAreReadOnTheMainThreadIntoTheKitsImages)
{
    Texture2D* pattern = NewTexture2D(2, 2, kTexFormatRGBA32, false);
    objects.push_back(pattern);
    const PackedColor32 texels[4] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}};
    pattern->SetPixels32(0, texels, 4); // bottom row first
    ProceduralMaterial* other = NewFelt(); // linked on its own: the felt's identifiers stay as packaged
    Settle();
    FeltOptions options;
    options.withImages = true;
    ProceduralMaterial* felt = NewFelt(options);
    // The image list is filled by the time the load has settled, so the textures are set after
    // this and a rebuild brings them in.
    Settle();
    ASSERT_EQ(2u, felt->GetRequest().inputImages.size());
    felt->GetRequest().inputImages[0].textureID = pattern->GetInstanceID();
    felt->GetRequest().inputImages[1].textureID = Output(other, 0)->GetInstanceID();
    felt->RebuildTextures();
    Settle();
    EXPECT_EQ(kUploadGenerated, Output(felt, 0)->GetOutputDesc().uploadState);

    SubstanceKit::Handle* kit = felt->GetRequest().KitHandle();
    ASSERT_NE(kit, nullptr);
    // The texture stores its bottom row first and the kit takes the top row first, so the texels
    // starting with 70 and 100 come before those with 10 and 40.
    struct Case
    {
        unsigned identifier;
        std::vector<uint8_t> rows;
    } cases[] = {
        {FeltPackage::kFirstImageInput, {70, 80, 90, 255, 100, 110, 120, 255, 10, 20, 30, 255, 40, 50, 60, 255}},
        {FeltPackage::kFirstImageInput + 1, {}}, // red at the output's 8 x 8
    };
    for (int i = 0; i < 8 * 8; ++i)
        cases[1].rows.insert(cases[1].rows.end(), {255, 0, 0, 255});
    for (const Case& c : cases)
    {
        SubstanceKit::InputDesc desc;
        unsigned index = 0;
        // The kit addresses inputs by position, so the position is searched for by identifier. A
        // non-zero return ends the search, so a missing identifier cannot loop forever.
        while (SubstanceKit::GetInputDesc(kit, index, &desc) == 0 && desc.identifier != c.identifier)
            ++index;
        SubstanceKit::ImageDesc image;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(SubstanceKit::PushedImage(kit, index, &image, &pixels)) << c.identifier;
        EXPECT_EQ(c.rows, pixels) << c.identifier;
    }
    EXPECT_EQ(1, CountMessages("ProceduralMaterial(felt): Unexpected error (Texture input is not in RAM), try a reimport"));
}

// ---------------------------------------------------------------- output cache

TEST_F(ProceduralTest, TheCacheFolderIsNamedByTheHashBytesInDecimal)
{
    Hash128 hash;
    // The bytes are written one after another in decimal without padding: 0, 1 and 255 give 01255,
    // and the 13 bytes after them give one zero each.
    hash.bytes[1] = 1, hash.bytes[2] = 255;
    EXPECT_EQ("01255" + std::string(13, '0'), SubstanceOutputCache::FolderName(hash));
}

TEST_F(ProceduralTest, CachedOutputsAreWrittenOnceReadBackAndRenderedWhenDamaged)
{
    FeltOptions options;
    options.loadingBehavior = 4;
    // A fixed byte gives the three materials the same hash and so the same folder; by default it
    // comes from the instance id, which would set them apart.
    options.hashByte = 7;
    ProceduralMaterial* felt = NewFelt(options);
    Settle();
    const std::string folder = CacheFolder(felt);
    const std::string colourFile = folder + "/1.cache";
    ASSERT_TRUE(std::filesystem::exists(colourFile));
    // 12 bytes come on top of the 256 for 8 x 8 RGBA texels, 268 in the file.
    EXPECT_EQ(12u + 8 * 8 * 4, std::filesystem::file_size(colourFile));
    EXPECT_TRUE(std::filesystem::exists(folder + "/2.cache"));
    EXPECT_NE(0u, felt->GetRequest().m_Flags & kSubstanceCacheWritten);
    const std::vector<uint8_t> rendered = LastPixels(UploadsOf(Output(felt, 0)));

    // A new load of the same content reads what the first wrote, without rendering.
    SubstanceKit::ClearFailures();
    ProceduralMaterial* again = NewFelt(options);
    Settle();
    EXPECT_EQ(rendered, LastPixels(UploadsOf(Output(again, 0))));
    EXPECT_EQ(0, SubstanceKit::CallCount(SubstanceKit::kCallPushOutputs));

    // A file one byte short is deleted and the output rendered (and written again, whole).
    std::filesystem::resize_file(colourFile, std::filesystem::file_size(colourFile) - 1);
    // The counters are not cleared again: pushed outputs still stand at zero, so a count found
    // below comes from this material.
    ProceduralMaterial* third = NewFelt(options);
    Settle();
    EXPECT_EQ(rendered, LastPixels(UploadsOf(Output(third, 0))));
    EXPECT_LT(0, SubstanceKit::CallCount(SubstanceKit::kCallPushOutputs));
    EXPECT_EQ(12u + 8 * 8 * 4, std::filesystem::file_size(colourFile));

    // Later runs of a load that wrote write nothing.
    std::filesystem::remove(colourFile);
    // Marks the output as missing, so the rebuild has to make it again and has something it could
    // write.
    felt->GetRequest().outputs[0].hasOutput = false;
    felt->RebuildTextures();
    Settle();
    EXPECT_FALSE(std::filesystem::exists(colourFile));
}

TEST_F(ProceduralTest, AnInputChangedAfterLoadNeitherReadsNorWritesTheCache)
{
    FeltOptions options;
    options.loadingBehavior = 4;
    options.hashByte = 9;
    ProceduralMaterial* felt = NewFelt(options);
    Settle();
    const std::vector<uint8_t> cached = LastPixels(UploadsOf(Output(felt, 0)));
    ASSERT_TRUE(std::filesystem::exists(CacheFolder(felt) + "/1.cache"));

    // Changed after load: the rebuild renders the new tint instead of reading the cache.
    const float tint[4] = {0.4f, 0.9f, 0.4f, 0};
    felt->SetInputByName("tint", tint);
    EXPECT_NE(0u, felt->GetRequest().m_Flags & kSubstanceChangedAfterLoad);
    felt->GetRequest().outputs[0].hasOutput = false;
    felt->RebuildTextures();
    Settle();
    EXPECT_NE(cached, LastPixels(UploadsOf(Output(felt, 0))));

    // And a material in that state writes nothing.
    options.hashByte = 10;
    // The new hash byte gives a folder that the first material has not filled, so a file found
    // there could come from this material alone.
    options.flags = kSubstanceChangedAfterLoad;
    ProceduralMaterial* changed = NewFelt(options);
    Settle();
    EXPECT_EQ(kUploadGenerated, Output(changed, 0)->GetOutputDesc().uploadState);
    EXPECT_FALSE(std::filesystem::exists(CacheFolder(changed) + "/1.cache"));
}

// ---------------------------------------------------------------- copies

TEST_F(ProceduralTest, ARendererCopyIsAProceduralMaterialWithItsOwnOutputsAndLink)
{
    ProceduralMaterial* felt = NewFelt();
    Settle();
    Material* copy = Material::GetInstanceForOwner(felt, *felt->GetTextures()[0], 1);
    objects.push_back(copy);
    ASSERT_EQ(kClassID_ProceduralMaterial, copy->GetClassID());
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(copy);
    EXPECT_STREQ("felt (Instance)", clone->GetObjectName());
    // The constant size and seed flag is in the mask but not in the expected value, so it must be
    // clear in the copy.
    const uint32_t flags = clone->GetRequest().m_Flags;
    EXPECT_EQ(kSubstanceStoreLinkedData | kSubstanceOutputsNotCreated, flags & (kSubstanceStoreLinkedData |
                                                                                kSubstanceOutputsNotCreated |
                                                                                kSubstanceConstantSizeAndSeed));
    // The copy starts without output textures of its own and the rebuild makes them. They are
    // gathered after it, so that they are destroyed with the other objects.
    clone->RebuildTextures();
    for (PPtr<ProceduralTexture>& texture : clone->GetTextures())
        objects.push_back(texture);
    Settle();
    EXPECT_EQ(0, clone->GetPendingGenerations());
    ASSERT_EQ(2u, clone->GetTextures().size());
    EXPECT_NE(Output(felt, 0), Output(clone, 0));
    EXPECT_EQ(clone, Output(clone, 0)->GetMaterialLink());
    EXPECT_EQ(kUploadGenerated, Output(clone, 0)->GetOutputDesc().uploadState);
    EXPECT_EQ(LastPixels(UploadsOf(Output(felt, 0))), LastPixels(UploadsOf(Output(clone, 0))));
    EXPECT_NE(felt->GetRequest().handle, clone->GetRequest().handle);
}

TEST_F(ProceduralTest, AQualityChangeReleasesTheOutputsAndGeneratesThemAgain)
{
    ProceduralMaterial* felt = NewFelt();
    Settle();
    ProceduralTexture* colour = Output(felt, 0);
    const std::vector<uint8_t> first = LastPixels(UploadsOf(colour));
    const size_t uploads = UploadsOf(colour).size();
    // Counts how often the device dropped this texture's id, so a rise of one shows that the old
    // device texture was really released.
    auto drops = [&]() { return std::count(device.device.dropped.begin(), device.device.dropped.end(), colour->GetOwnTextureId()); };
    const auto dropsBefore = drops();
    // The two arguments split the change into releasing and generating. The second call returns
    // with the picture finished: its state is checked with no Settle between.
    ProceduralMaterial::ReloadAll(true, false);
    EXPECT_EQ(kUploadNothing, colour->GetOutputDesc().uploadState);
    EXPECT_EQ(dropsBefore + 1, drops());
    EXPECT_NE(0u, felt->GetRequest().m_Flags & kSubstanceReloadedAll);
    ProceduralMaterial::ReloadAll(false, true);
    EXPECT_EQ(kUploadGenerated, colour->GetOutputDesc().uploadState);
    ASSERT_EQ(uploads + 1, UploadsOf(colour).size());
    EXPECT_EQ(2u, UploadsOf(colour).back().flags); // a new device texture, not an update in place
    EXPECT_EQ(first, LastPixels(UploadsOf(colour)));
    EXPECT_EQ(0, felt->GetPendingGenerations());
}
