/*
 * Checks two aids to transferring objects: the walk that hands an object's references to a
 * functor, and the table that maps a field's present name to its former ones. The structs here
 * supply nested fields with known flags, and the recording functor keeps the order and flags of
 * its calls. The rename tests register rows and look them up by class and present name.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Seen
{
    InstanceID id;
    uint32_t flags;
    bool operator==(const Seen&) const = default;
};

class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t flags) override
    {
        // The incoming id is noted before the answer is formed, so the record holds the ids as
        // they were before any write-back.
        seen.push_back({id, flags});
        return id + 1000;
    }
    std::vector<Seen> seen;
};

struct Part
{
    PPtr<Object> gameObject;
    static const char* GetTypeString() { return "ComponentPair"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(gameObject, "m_GameObject", 0x10041); }
};

struct Owner
{
    Part component;
    std::vector<PPtr<Object>> list;
    int32_t plain = 3;
    std::string text = "x";
    static const char* GetTypeString() { return "Owner"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(component, "m_Component", 0x800);
        transfer.Transfer(list, "m_List", 0x40);
        transfer.Transfer(plain, "m_Plain", 0);
        transfer.Transfer(text, "m_Text", 0);
    }
};

TEST(ReferenceRemap, FunctorSeesTheFlagsOfEveryEnclosingField)
{
    for (bool writeBack : {false, true})
    {
        Owner owner;
        owner.component.gameObject.SetInstanceID(2);
        // The zero reference is there on purpose: it reaches the functor too, and becomes 1000 on
        // write-back.
        owner.list = {PPtr<Object>(4), PPtr<Object>(0)};
        RecordingFunctor functor;
        ReferenceRemapSerializer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        remap.TransferRoot(owner, "Owner");
        // The component's 0x800 is combined with the reference's own 0x10041, giving 0x10841. It
        // is gone again for the list, whose elements see 0x40 alone.
        EXPECT_EQ(functor.seen, (std::vector<Seen>{{2, 0x10841}, {4, 0x40}, {0, 0x40}})) << writeBack;
        EXPECT_EQ(remap.GetMetaFlags(), 0u);
        // Without write-back the functor is still asked, but its answer is dropped and the object
        // stays unchanged.
        EXPECT_EQ(owner.component.gameObject.GetInstanceID(), writeBack ? 1002 : 2);
        EXPECT_EQ(owner.list[0].GetInstanceID(), writeBack ? 1004 : 4);
        EXPECT_EQ(owner.list[1].GetInstanceID(), writeBack ? 1000 : 0);
        EXPECT_EQ(owner.plain, 3);
    }
}

TEST(FieldRenames, SetsPerKeyWithoutDuplicates)
{
    FieldRenameTable table(false);
    table.Register("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    table.Register("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    // This repeats the first row exactly and adds nothing, so four calls leave three rows.
    table.Register("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    table.Register("Animation", "m_Older", "m_AnimatePhysics");
    EXPECT_EQ(table.RowCount(), 3u);
    const FieldRenameTable::Set set = FindFieldRenames(&table, "Animation", "m_AnimatePhysics");
    ASSERT_EQ(set.count, 2u);
    // Registered last yet expected first: the order within a set does not follow registration.
    EXPECT_STREQ(set.first[0].oldName, "m_Older");
    EXPECT_STREQ(set.first[1].oldName, "m_PlayFixedFrameRate");
    EXPECT_EQ(FindFieldRenames(&table, "Animator", "m_AnimatePhysics").count, 0u);
    EXPECT_EQ(FindFieldRenames(nullptr, "Animation", "m_AnimatePhysics").count, 0u);

    // The process-wide table holds the engine's rows from start-up on.
    const FieldRenameTable::Set global = FindFieldRenames(GetFieldRenameTable(), "StateConstant", "m_PathID");
    ASSERT_EQ(global.count, 1u);
    EXPECT_STREQ(global.first[0].oldName, "m_ID");
}

TEST(FieldRenames, OwnedNamesAreCopies)
{
    FieldRenameTable table(true);
    char name[] = "m_Temporary";
    table.Register("T", name, "m_Field");
    // Changing the caller's buffer after registering shows whether the table kept the text or just
    // the pointer.
    name[2] = 'X';
    EXPECT_TRUE(FindFieldRenames(&table, "T", "m_Field").Contains("m_Temporary"));
}
} // namespace
