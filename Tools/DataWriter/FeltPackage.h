#pragma once
// Table D's felt graph, as the data writer packages it and the procedural tests use it: a weave of
// threads over value noise, levelled onto two greens, with a colour output (1) and a normal
// output (2) from the weave.
// Inputs: "$outputsize" (int2), "$randomseed" (int), "tint" (float3, the light green) and, when
// asked, two image inputs. A second graph in the same package has every identifier plus 100.

#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Procedural/SubstanceTypes.h"

#include <cstring>
#include <vector>

namespace FeltPackage
{
constexpr unsigned kOutputSizeInput = 10;
constexpr unsigned kRandomSeedInput = 11;
constexpr unsigned kTintInput = 12;
constexpr unsigned kFirstImageInput = 13; // and 14
constexpr unsigned kColorOutput = 1;
constexpr unsigned kNormalOutput = 2;
constexpr unsigned kSecondGraphOffset = 100;

struct Graph
{
    SubstanceKit::PackageInput inputs[5];
    SubstanceKit::PackageNode nodes[5];
    SubstanceKit::PackageOutput outputs[2];
};

inline void FillGraph(Graph& g, unsigned offset)
{
    using namespace SubstanceKit;
    g.inputs[0] = {kOutputSizeInput + offset, kInputInteger2, {9, 9, 0, 0}, "$outputsize"};
    g.inputs[1] = {kRandomSeedInput + offset, kInputInteger1, {0, 0, 0, 0}, "$randomseed"};
    g.inputs[2] = {kTintInput + offset, kInputFloat3, {0.2f, 0.6f, 0.3f, 0}, "tint"};
    g.inputs[3] = {kFirstImageInput + offset, kInputImage, {0, 0, 0, 0}, "pattern"};
    g.inputs[4] = {kFirstImageInput + 1 + offset, kInputImage, {0, 0, 0, 0}, "mask"};
    PackageNode* nodes = g.nodes;
    nodes[0].kind = kNodeValueNoise; // fibres
    nodes[0].params[0] = 32, nodes[0].params[1] = 4;
    nodes[1].kind = kNodeWeave; // threads
    nodes[1].params[0] = 48, nodes[1].params[1] = 0.8f;
    nodes[2].kind = kNodeBlend; // threads with fibres
    nodes[2].sourceA = 1, nodes[2].sourceB = 0, nodes[2].params[0] = 0.5f, nodes[2].params[1] = 1;
    nodes[3].kind = kNodeLevels; // onto dark and light green
    nodes[3].sourceA = 2;
    const float greens[6] = {0.06f, 0.2f, 0.12f, 0.2f, 0.6f, 0.3f};
    nodes[3].params[0] = 0.0f, nodes[3].params[1] = 1.0f;
    for (int i = 0; i < 6; ++i)
        nodes[3].params[2 + i] = greens[i];
    nodes[3].boundInput = kTintInput + offset, nodes[3].boundParam = 5;
    nodes[4].kind = kNodeGradientNoise; // unused by the outputs: evaluation stops at the output's node
    nodes[4].params[0] = 4, nodes[4].params[1] = 2;
    g.outputs[0] = {kColorOutput + offset, 3, 0};
    g.outputs[1] = {kNormalOutput + offset, 2, 1};
}

inline std::vector<unsigned char> Bytes(const char* prototype = "felt", const char* secondPrototype = nullptr,
                                        bool withImages = false)
{
    Graph graphs[2] = {};
    FillGraph(graphs[0], 0);
    FillGraph(graphs[1], kSecondGraphOffset);
    const size_t inputCount = withImages ? 5 : 3;
    SubstanceKit::PackageGraph package[2] = {
        {prototype, graphs[0].inputs, inputCount, graphs[0].nodes, 5, graphs[0].outputs, 2},
        {secondPrototype, graphs[1].inputs, inputCount, graphs[1].nodes, 5, graphs[1].outputs, 2}};
    return SubstanceKit::WritePackage(package, secondPrototype != nullptr ? 2 : 1);
}
// One of a felt material's stored inputs: it alters both outputs (colour and normal) and is
// pushed again at the next generation. type: the material's own kind (0 numeric, 8 image).
inline SubstanceInput StoredInput(const char* name, uint32_t identifier, int type, int kitType, float v0, float v1,
                                  float v2, const uint32_t (&outputs)[2])
{
    SubstanceInput in;
    in.name = name;
    in.internalIdentifier = identifier;
    in.type = type;
    in.internalType = kitType;
    in.value.scalar[0] = v0, in.value.scalar[1] = v1, in.value.scalar[2] = v2;
    in.alteredTexturesUID.Insert(outputs[0]);
    in.alteredTexturesUID.Insert(outputs[1]);
    in.flags = kInputApplyAgain;
    return in;
}
} // namespace FeltPackage
