#pragma once
// Rectangles of pixels between image memory and colours, and image encoding: what Texture2D's
// pixel access (and screenshots) are built on. Failures are logged as errors without an
// instance id and answer false; nothing is written then.

#include "Runtime/Image/TextureFormat.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"

#include <cstddef>
#include <cstdint>

class ImageView;

// Writes width x height colours (row by row from row y) into a level of imageWidth x imageHeight.
bool WriteImageFloatColors(uint8_t* image, int imageWidth, int imageHeight, TextureFormat format, int x, int y,
                           int width, int height, int colorCount, const ColorRGBA* colors);
// Reads a rectangle as packed colours; compressed formats only where a decoder exists.
bool ReadImagePackedColors(const uint8_t* image, size_t imageBytes, int imageWidth, int imageHeight,
                           TextureFormat format, int x, int y, int width, int height, PackedColor32* out);
// Alpha formats become an RGBA PNG, the others RGB; appended to out.
bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& out);
bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& out, int quality);
