/*
 * Builds two name tables and their hashes: a fixed list of named values, and the names of the
 * curves that drive a humanoid pose. Both tables are filled on first use and then stay unchanged
 * until the program ends. BindingId hashes the names of both, so an id computed elsewhere with it
 * matches. The second table also keeps its hashes sorted, each paired with the name's position,
 * which lets FindGenericBinding turn a hash back into a position by binary search.
 */
#include "Runtime/Animation/Movanto/KnownValues.h"

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace movanto
{
namespace
{
// The position in this list is the index KnownValueId takes, so inserting or reordering names
// shifts the later indices. Too many names fail to compile, but too few leave null pointers, which
// BindingId would pass to strlen.
const char* const kKnownNames[kKnownValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT",
    "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ",
    "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};

struct KnownValueTable
{
    KnownValueName entries[kKnownValueCount];
    KnownValueTable()
    {
        std::memset(entries, 0, sizeof(entries));
        for (int i = 0; i < kKnownValueCount; ++i)
            entries[i] = KnownValueName{BindingId(kKnownNames[i]), kKnownNames[i]};
    }
};

void AddName(GenericBindingTable& table, int& next, const char* first, const char* second = "", const char* third = "")
{
    // Output is cut to fit the name slot, terminator included, and the hash is later taken from
    // the stored text.
    std::snprintf(table.names[next], kGenericBindingNameLength, "%s%s%s", first, second, third);
    ++next;
}

void AddTransformNames(GenericBindingTable& table, int& next, const char* prefix)
{
    for (const char* part : {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"})
        AddName(table, next, prefix, part);
}

struct GenericBindingBuilder
{
    GenericBindingTable table;
    GenericBindingBuilder()
    {
        for (auto& name : table.names)
            name[0] = '\0';
        // The order of the calls below fixes each name's position: Motion 0-6, Root 7-13, the four
        // goals 14-41, then muscles from 42, fingers, and translation values last.
        int next = 0;
        AddTransformNames(table, next, "Motion");
        AddTransformNames(table, next, "Root");
        for (int bone : {kLeftFoot, kRightFoot, kLeftHand, kRightHand})
            AddTransformNames(table, next, HumanBoneName(bone));
        for (int m = 0; m < kHumanMuscleCount; ++m)
            AddName(table, next, MuscleName(m));
        // The finger muscles as "<finger>.<muscle>", in the finger table's order.
        for (const char* hand : {"LeftHand.", "RightHand."})
            for (int f = 0; f < kFingerCount; ++f)
                for (int m = 0; m < kFingerMuscleCount; ++m)
                {
                    char finger[kGenericBindingNameLength];
                    std::snprintf(finger, sizeof(finger), "%s.%s", FingerName(f), FingerMuscleName(m));
                    // Finger 1, muscle 1 of the left hand lands 1 * 4 + 1 = 5 places after the
                    // first finger name.
                    AddName(table, next, hand, finger);
                }
        for (int t = 0; t < kTranslationDoFCount; ++t)
            for (const char* axis : {"TDOF.x", "TDOF.y", "TDOF.z"})
                AddName(table, next, HumanBoneName(TranslationBoneIndex(t)), axis);
        // Runs once all names are written; sorting moves only the pairs, so each keeps its name's
        // original position in index.
        for (int i = 0; i < kGenericBindingCount; ++i)
            table.sorted[i] = NameHashPair{static_cast<uint32_t>(i), BindingId(table.names[i])};
        std::sort(table.sorted, table.sorted + kGenericBindingCount, &CompareNameHashes);
    }
};
// Nothing checks next while filling, so this sum must follow any group added or removed above.
static_assert(7 + 7 + 4 * 7 + kHumanMuscleCount + 2 * kHandMuscleCount + 3 * kTranslationDoFCount == kGenericBindingCount);
} // namespace

uint32_t BindingId(const char* name)
{
    // The terminating zero is not hashed, and letter case matters.
    return Crc32End(Crc32Update(Crc32Begin(), name, std::strlen(name)));
}

const KnownValueName* KnownValueNames()
{
    static const KnownValueTable table;
    return table.entries;
}

uint32_t KnownValueId(int index)
{
    // The index is not checked and must lie in 0 to kKnownValueCount - 1.
    return KnownValueNames()[index].hash;
}

bool CompareNameHashes(const NameHashPair& a, const NameHashPair& b)
{
    return a.hash < b.hash;
}

const GenericBindingTable& GenericBindings()
{
    static const GenericBindingBuilder builder;
    return builder.table;
}

int32_t FindGenericBinding(uint32_t hash)
{
    const GenericBindingTable& table = GenericBindings();
    // The comparison reads only the hash, so the 0 index is a filler.
    const NameHashPair key{0, hash};
    const NameHashPair* found = std::lower_bound(table.sorted, table.sorted + kGenericBindingCount, key, &CompareNameHashes);
    // lower_bound gives the first entry not below the hash, which may be the end or a larger hash;
    // both mean unknown and return -1.
    if (found == table.sorted + kGenericBindingCount || found->hash != hash)
        return -1;
    return static_cast<int32_t>(found->index);
}
} // namespace movanto
