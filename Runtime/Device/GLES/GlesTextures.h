#pragma once
// Texture uploads and target readback of the OpenGL ES device. Image data of any texture format
// reaches GL as itself or as a substitute the device has: byte orders are converted through the
// image layer, PVRTC (and DXT on a device without S3TC) is decoded in software, and the other
// compressed formats a device lacks are refused with an error rather than uploaded as garbage.
// Uploads never read past the bytes given, whatever mip count arrives.
// Threads: the GL context's thread.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceGLES;
class GlesApi;

// The format a texture of `format` is uploaded as; `decoded` is set when the data needs a
// software decoder; -1 when the device cannot take the format at all.
int GlesUploadFormat(int format, bool* decoded);

// Uploads `mipCount` levels (of every face for a cube map, dimension 4; of `depth` slices each
// halving for a volume, dimension 3) from `data`; answers the bytes of the source consumed. A
// compressed chain on immutable storage stops above the format's smallest level size.
size_t UploadTextureLevelsGLES(GfxDeviceGLES& device, TextureID id, int dimension, int format, const uint8_t* data,
                               size_t size, size_t bytesPerFace, int width, int height, int depth, int mipCount,
                               int colorSpace);
// Replaces a rectangle of one level of an existing 2D texture; false (nothing uploaded) when the
// texture has no storage or the bytes given do not cover the rectangle.
bool UploadTextureRegionGLES(GfxDeviceGLES& device, TextureID id, int format, const uint8_t* data, size_t size,
                             int mip, int x, int y, int width, int height, int colorSpace);
// The smallest level edge a compressed GL format keeps, and the levels of a chain that remain.
int GlesSmallestMipEdge(uint32_t internalFormat, int dimension);
int GlesStorageLevels(uint32_t internalFormat, int dimension, int mipCount, int depth);

// Reads the rectangle of the bound draw target into the image at (destinationX, destinationY);
// false for image formats it cannot read into, leaving the image unchanged.
// glReadPixels, answering whether the read was made: a read the driver refuses (an 8-bit read of
// a half-float target, say) writes nothing and sets an error, which earlier errors must not mask.
bool ReadPixelsCheckedGLES(GlesApi& api, int x, int y, int width, int height, uint32_t format, uint32_t type,
                           void* destination);
bool ReadTargetIntoImageGLES(GfxDeviceGLES& device, ImageView& image, int x, int y, int width, int height,
                             int destinationX, int destinationY);
