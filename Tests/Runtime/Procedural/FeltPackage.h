#pragma once
// A package of one felt graph for the procedural tests: a weave of threads over value noise,
// levelled onto two greens, with a colour output (1) and a normal output (2) from the weave.
// Inputs: "$outputsize" (int2), "$randomseed" (int), "tint" (float3, the light green).

#include "Platform/Substance/SubstanceKit.h"

#include <vector>

namespace FeltPackage
{
constexpr unsigned kOutputSizeInput = 10;
constexpr unsigned kRandomSeedInput = 11;
constexpr unsigned kTintInput = 12;
constexpr unsigned kColorOutput = 1;
constexpr unsigned kNormalOutput = 2;

inline std::vector<unsigned char> Bytes(const char* prototype = "felt", const char* secondPrototype = nullptr)
{
    using namespace SubstanceKit;
    static const PackageInput inputs[] = {
        {kOutputSizeInput, kInputInteger2, {9, 9, 0, 0}, "$outputsize"},
        {kRandomSeedInput, kInputInteger1, {0, 0, 0, 0}, "$randomseed"},
        {kTintInput, kInputFloat3, {0.2f, 0.6f, 0.3f, 0}, "tint"},
    };
    PackageNode nodes[5] = {};
    nodes[0].kind = kNodeValueNoise; // fibres
    nodes[0].params[0] = 8, nodes[0].params[1] = 3;
    nodes[1].kind = kNodeWeave; // threads
    nodes[1].params[0] = 16, nodes[1].params[1] = 0.8f;
    nodes[2].kind = kNodeBlend; // threads with fibres
    nodes[2].sourceA = 1, nodes[2].sourceB = 0, nodes[2].params[0] = 0.35f, nodes[2].params[1] = 1;
    nodes[3].kind = kNodeLevels; // onto dark and light green
    nodes[3].sourceA = 2;
    const float greens[6] = {0.02f, 0.18f, 0.08f, 0.2f, 0.6f, 0.3f};
    nodes[3].params[0] = 0.0f, nodes[3].params[1] = 1.0f;
    for (int i = 0; i < 6; ++i)
        nodes[3].params[2 + i] = greens[i];
    nodes[3].boundInput = kTintInput, nodes[3].boundParam = 5;
    nodes[4].kind = kNodeGradientNoise; // unused by the outputs: evaluation stops at the output's node
    nodes[4].params[0] = 4, nodes[4].params[1] = 2;
    static const PackageOutput outputs[] = {{kColorOutput, 3, 0}, {kNormalOutput, 2, 1}};
    PackageGraph graphs[2] = {{prototype, inputs, 3, nodes, 5, outputs, 2}, {secondPrototype, inputs, 3, nodes, 5, outputs, 2}};
    return WritePackage(graphs, secondPrototype != nullptr ? 2 : 1);
}
} // namespace FeltPackage
