#pragma once
// SphericalHarmonicsL2: nine coefficients per colour channel, stored planar
// (sh[0..8] red, sh[9..17] green, sh[18..26] blue). Each stored coefficient is the
// plain projection coefficient times a fixed per-index storage factor that already
// folds in the cosine-lobe convolution of the lighting code.
//
// Pure value arithmetic; concurrent calls on different values are safe.

#include "Services/Math/Vector.h"

class SphericalHarmonicsL2
{
public:
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 27;

    float sh[kFloatCount] = {};

    float& Get(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float Get(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& o);
    void AddWeighted(const SphericalHarmonicsL2& o, float w);
    // Adds color (red, green, blue) to coefficient 0 unscaled.
    void AddAmbient(const Vector3f& color);
    // direction is unit length.
    void AddDirectionalLight(const Vector3f& direction, const Vector3f& color);
    // From a first-order record of three channels × (constant, x, y, z).
    static void ExpandL1(SphericalHarmonicsL2* out, const float l1[12]);
    void AddWeightedL1(const float l1[12], float w);
    // Approximate linear-to-gamma conversion of the lighting, in place.
    void ConvertLinearToGammaApprox();

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i], 0);
    }
};
