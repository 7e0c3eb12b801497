#pragma once
// The per-vertex bone influence forms of a skinned mesh: four bones (the stored form) and two.
// Weights are used as given; indices name bind poses.

#include <cstdint>

struct BoneInfluence
{
    float weight[4] = {};
    std::int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i], 0);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i], 0);
    }
};

struct BoneInfluence2
{
    float weight[2];
    std::int32_t boneIndex[2];
};

static_assert(sizeof(BoneInfluence) == 32 && sizeof(BoneInfluence2) == 16);
