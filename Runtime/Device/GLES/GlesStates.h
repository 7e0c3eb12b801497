#pragma once
// The GLES state objects: the engine description followed by its translated GL values, interned
// by the device so that their addresses identify them.

#include "Runtime/Device/RenderStates.h"

#include <cstdint>

struct GlesBlendObject : BlendStateObject
{
    BlendDescription description;
    uint16_t glSrcColor, glDstColor, glSrcAlpha, glDstAlpha;
    uint16_t glColorEquation, glAlphaEquation;
    uint16_t mode;  // bit 0: min or max; bit 1: advanced equation

    // Blending is off when the factors are ONE, ZERO, ONE, ZERO.
    bool BlendingOff() const;
};

struct GlesDepthObject : DepthStateObject
{
    uint8_t write;
    uint8_t func;
    uint16_t glFunc;
};

struct GlesStencilObject : StencilStateObject
{
    StencilDescription description;
    uint16_t glFrontFunc, glFrontPass, glFrontFail, glFrontZFail;
    uint16_t glBackFunc, glBackPass, glBackFail, glBackZFail;
};

struct GlesRasterObject : RasterStateObject
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
};

GlesBlendObject MakeGlesBlendObject(const BlendDescription& d);
GlesDepthObject MakeGlesDepthObject(const DepthDescription& d);
GlesStencilObject MakeGlesStencilObject(const StencilDescription& d);
GlesRasterObject MakeGlesRasterObject(const RasterDescription& d);
