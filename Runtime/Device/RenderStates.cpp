/*
 * Builds the default blend, depth, stencil and raster descriptions, giving callers fully
 * initialised records to adjust before interning.
 */
#include "Runtime/Device/RenderStates.h"

BlendDescription DefaultBlendDescription()
{
    // Zeroing first matters: the 12 compared bytes include the first byte of the zero array.
    BlendDescription d = {};
    d.writeMask = 15;
    d.srcColor = kBlendOne;
    d.dstColor = kBlendZero;
    d.srcAlpha = kBlendOne;
    d.dstAlpha = kBlendZero;
    d.colorOp = kBlendOpAdd;
    d.alphaOp = kBlendOpAdd;
    return d;
}

DepthDescription DefaultDepthDescription()
{
    return DepthDescription{1, kFuncLess};
}

StencilDescription DefaultStencilDescription()
{
    StencilDescription d = {};
    d.readMask = 255;
    d.writeMask = 255;
    d.frontFunc = kFuncAlways;
    d.backFunc = kFuncAlways;
    return d;
}

RasterDescription DefaultRasterDescription()
{
    return RasterDescription{kCullBack, 0, 0.0f, 0};
}
