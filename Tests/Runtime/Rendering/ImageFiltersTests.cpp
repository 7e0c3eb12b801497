// Image filters: list order by component position, removal, the once-only message without
// render textures; and the blit's pass selection with its error for a pass the material lacks.

#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderTexture.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Services/LogCapture.h"

namespace
{
// Two empty callbacks with the same signature. The tests tell entries with the same receiver apart
// by comparing these addresses, so they must stay two separate functions.
void FilterA(Object*, RenderTexture*, RenderTexture*) {}
void FilterB(Object*, RenderTexture*, RenderTexture*) {}

// Supplies receivers whose positions are known in advance, because the order of the filter lists
// is checked against those positions.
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
            go.AddComponentInternal(component);
            // Ids are collected in adding order, so ids[i] belongs to the component at position i
            // + 1: c[0] is at 1 and c[2] at 3.
            ids.push_back(component->GetInstanceID());
        }
        return ids;
    }
    // Reduces a list to its receivers so that one comparison covers both order and length. Two
    // filters on one receiver look alike here, so their callbacks have to be checked separately.
    static std::vector<InstanceID> Receivers(const dynamic_array<ImageFilter>& list)
    {
        std::vector<InstanceID> ids;
        for (const ImageFilter& filter : list)
            ids.push_back(filter.receiver);
        return ids;
    }
};

TEST_F(ImageFiltersTest, FiltersRunInComponentOrderAndEqualPositionsInAddingOrder)
{
    const std::vector<InstanceID> c = Components(3); // positions 1, 2, 3
    ASSERT_EQ(ImageFilterReceiverPosition(c[2]), 3);
    ASSERT_EQ(ImageFilterReceiverPosition(c[0]), 1);
    // Id 0 names no component and gives -1, which sorts before position 1.
    EXPECT_EQ(ImageFilterReceiverPosition(0), -1);
    ImageFilters filters;
    // The positions are added as 3, 1, 3, 2, -1, so a list that merely kept the adding order would
    // fail.
    filters.Add(ImageFilter{c[2], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[0], &FilterA, 0, 0});
    filters.Add(ImageFilter{c[2], &FilterB, 0, 0});
    // The last field is 1 here and 0 in the others, which puts this filter in the opaque stage's
    // list.
    filters.Add(ImageFilter{c[1], &FilterA, 0, 1});
    filters.Add(ImageFilter{0, &FilterB, 0, 0}); // no game object: first
    EXPECT_EQ(Receivers(filters.FinalStage()), (std::vector<InstanceID>{0, c[0], c[2], c[2]}));
    EXPECT_EQ(filters.FinalStage()[2].callback, &FilterA) << "equal positions keep the adding order";
    EXPECT_EQ(Receivers(filters.OpaqueStage()), (std::vector<InstanceID>{c[1]}));

    // Removal matches receiver and callback together: c[2] has two entries and FilterB's must
    // stay, moving up to index 2.
    filters.Remove(c[2], &FilterA);
    // The call names no stage, yet it has to empty the opaque list.
    filters.Remove(c[1], &FilterA);
    EXPECT_EQ(Receivers(filters.FinalStage()), (std::vector<InstanceID>{0, c[0], c[2]}));
    EXPECT_EQ(filters.FinalStage()[2].callback, &FilterB);
    EXPECT_TRUE(filters.OpaqueStage().empty());
}

TEST_F(ImageFiltersTest, WithoutRenderTexturesTheMessageComesOncePerProcess)
{
    // The message is expected only where render textures cannot be created, so the rest of the
    // test means nothing if this fails.
    ASSERT_FALSE(RenderTexture::CanCreate()) << "no device in this fixture";
    ImageFilters empty;
    ImageFilters withFilter;
    withFilter.Add(ImageFilter{0, &FilterA, 0, 0});
    // One capture spans the three Prepare calls, so its lines add up: none after the first call,
    // one after the last.
    LogCapture capture;
    empty.Prepare(false, false, 1); // nothing to prepare: no message
    EXPECT_TRUE(capture.Lines().empty());
    withFilter.Prepare(false, false, 1);
    // This goes through a different object than the call before, so a once-only flag kept per
    // ImageFilters would log a second line.
    empty.Prepare(true, false, 1);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << capture.All();
    EXPECT_NE(lines[0].text.find("can't use image filters (npot-RT are not supported or RT are disabled completely)"),
              std::string::npos);
    EXPECT_EQ(withFilter.FirstTemporary(), nullptr);
}

class BlitPassTest : public MaterialTest
{
};

TEST_F(BlitPassTest, PassesOutsideTheMaterialAreRefusedWithItsNameAndCount)
{
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Test/OnePass", "")));
    ASSERT_NE(material, nullptr);
    // With one pass, 0 is the only valid index, and -1 (all passes) gives the same range: first 0,
    // count 1.
    ASSERT_EQ(material->PassCount(), 1);
    material->SetObjectName("Glow");
    struct Case
    {
        int pass;
        bool ok;
        int first, count;
        const char* message;
    };
    // The refused values sit right at the limits: 1 is the first index past the end and -2 is just
    // below -1. The range fields of refused rows are not compared.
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
        // Neither -7 is a value the table expects, so an accepted pass that left the range
        // unwritten would show.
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
