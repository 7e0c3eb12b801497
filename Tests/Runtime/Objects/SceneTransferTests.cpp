/*
 * Checks what RectTransform and Behaviour serialise by running their Transfer methods against a
 * RecordingTransfer. A writer collects field names, types, flags and bytes; a reader built from
 * those bytes is then passed to the same Transfer method of a second object, whose getters show
 * what came back. The reader is given bytes alone, so both directions depend on one field order.
 */
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/RectTransform.h"
#include "Tests/Runtime/Objects/SceneTestSupport.h"
#include "Tests/Runtime/Services/Math/RecordingTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> TopLevel(const RecordingTransfer& transfer)
{
    std::vector<std::string> names;
    // A dot in the path marks a member nested in another field, which is skipped. Flags are
    // printed in decimal.
    for (const RecordingTransfer::Field& f : transfer.fields)
        if (f.path.find('.') == std::string::npos)
            names.push_back(f.path + "/" + f.type + "/" + std::to_string(f.metaFlags));
    return names;
}

TEST(SceneTransfer, RectTransformWritesThePoseThenTheLayoutAndReadsItBack)
{
    SceneBuilder scene;
    RectTransform* source = scene.MakeRect("source");
    source->SetLocalTRS({1, 2, 3}, Quaternionf(0, 0, 0.6f, 0.8f), {-1, -1, -1});
    source->SetAnchorsRaw({0, 0.25f}, {1, 0.75f});
    RecordingTransfer writer = RecordingTransfer::Writer();
    source->Transfer(writer);
    EXPECT_EQ(TopLevel(writer),
              (std::vector<std::string>{"m_LocalRotation/Quaternionf/2048", "m_LocalPosition/Vector3f/2048",
                                        "m_LocalScale/Vector3f/2048", "m_AnchorMin/Vector2f/0",
                                        "m_AnchorMax/Vector2f/0", "m_AnchoredPosition/Vector2f/0",
                                        "m_SizeDelta/Vector2f/0", "m_Pivot/Vector2f/0"}));
    // Rotation takes 4 floats, position and scale 3 each, and the five layout pairs 10: 20 floats
    // of 4 bytes, with no padding between them.
    EXPECT_EQ(writer.bytes.size(), 80u); // ten floats of pose, ten of layout

    RectTransform* target = scene.MakeRect("target");
    RecordingTransfer reader = RecordingTransfer::Reader(writer.bytes);
    target->Transfer(reader);
    EXPECT_EQ(target->GetLocalScale(), Vector3f(-1, -1, -1));
    // The scale type is not among the written fields, so it has to be worked out again from the
    // scale that was read.
    EXPECT_EQ(target->GetScaleType(), kScaleNonUniform | kScaleMirrored);
    EXPECT_EQ(target->GetLocalRotation(), Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(target->GetAnchorMax(), Vector2f(1, 0.75f));
}

class Switchable : public Behaviour
{
public:
    // The manager overrides are empty, so switching the behaviour on or off registers it nowhere.
    Switchable() : Behaviour(kMemBaseObject, kCreateObjectDefault) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

TEST(SceneTransfer, BehaviourWritesItsEnabledByteAlignedToFour)
{
    Switchable on;
    RecordingTransfer writer = RecordingTransfer::Writer();
    on.Transfer(writer);
    ASSERT_NE(writer.Find("m_Enabled"), nullptr);
    EXPECT_EQ(writer.Find("m_Enabled")->metaFlags, 0x101u);
    EXPECT_EQ(writer.bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));

    Switchable off;
    // Starts from the opposite state; otherwise the final check would pass even if nothing had
    // been read.
    off.ApplyEnabled(false);
    RecordingTransfer reader = RecordingTransfer::Reader(writer.bytes);
    off.Transfer(reader);
    EXPECT_TRUE(off.GetEnabled());
}
} // namespace
