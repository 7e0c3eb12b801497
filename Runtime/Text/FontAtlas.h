#pragma once
// The two pure steps of packing a glyph, for the atlas code and its tests.

#include "Runtime/Text/Font.h"

#include <cstdint>
#include <vector>

// A glyph wider than tall is stored turned: column i, row j of the w x h source (rows `pitch`
// bytes apart) goes to column (h - 1 - j), row (w - 1 - i) of an h x w image. Answers whether
// it turned; an upright glyph is copied with its rows packed to w bytes. w and h become the
// stored size.
bool TurnOrCompactGlyph(const uint8_t* pixels, int& w, int& h, int pitch, std::vector<uint8_t>& out);

// Places a width x height rectangle in the packer's current block (or the next ones): the first
// free corner from the cursor that fits, slid left then up while it still fits. False when the
// last block is full.
bool PlaceAtlasRect(AtlasPacker& packer, int width, int height, AtlasRect& out);
