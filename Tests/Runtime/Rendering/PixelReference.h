#pragma once
// Drawing in target pixels and comparing the read-back pixels with a reference computed on the
// CPU, for the pixel tests on Mesa.

#include "Runtime/Device/GfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

struct Rgba
{
    double r, g, b, a;
};

// Projection from target pixels (0..width, 0..height) to clip space; identity camera and object.
inline void LoadPixelSpaceMatrices(GfxDevice& device, int width, int height)
{
    Matrix4x4f identity, ortho;
    identity.MakeIdentity();
    ortho.MakeIdentity();
    ortho[0] = 2.0f / float(width);
    ortho[5] = 2.0f / float(height);
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    device.LoadProjMatrix(ortho);
    device.LoadCameraMatrix(identity);
    device.LoadObjectMatrix(identity);
}

// Compares every pixel's colour (RGBA bytes, rows from the bottom) with the reference within one
// step: `source` answers false outside what was drawn, else the fragment's colour at the pixel,
// alpha blended over the background. Reports the first five mismatches; answers how many.
inline int CountBlendMismatches(const std::vector<uint8_t>& pixels, int width, int height, const uint8_t background[4],
                                const std::function<bool(int x, int y, Rgba& out)>& source)
{
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double expected[3] = {background[0] / 255.0, background[1] / 255.0, background[2] / 255.0};
            Rgba s;
            if (source(x, y, s))
            {
                const double c[3] = {s.r, s.g, s.b};
                // The target saturates what the blend adds up.
                for (int i = 0; i < 3; ++i)
                    expected[i] = std::min(1.0, c[i] * s.a + expected[i] * (1.0 - s.a));
            }
            const uint8_t* got = &pixels[size_t(y * width + x) * 4];
            // One step either side of the reference byte, whichever way the target rounds it.
            for (int i = 0; i < 3; ++i)
                if ((got[i] + 1 < std::floor(expected[i] * 255.0) || got[i] > std::ceil(expected[i] * 255.0) + 1) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << i << ": " << int(got[i])
                                  << " against " << expected[i] * 255.0;
        }
    return mismatches;
}
