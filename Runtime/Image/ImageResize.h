#pragma once
// Filtered resizing through stb_image_resize: Catmull-Rom where an axis shrinks, triangle where
// it grows, clamped edges, straight (not premultiplied) alpha. Any thread.

#include "Runtime/Image/ImageBuffer.h"

// Resizes source into destination, which must have the same format. Formats 1 (one channel,
// resized as its own alpha), 3, 4, 5, 6, 8, 14, 20 and 23; false for any other format, for a
// format mismatch or for records without pixels.
bool ResizeImage(const ImageView& source, const ImageView& destination, bool sRGB);
