#pragma once
// The names the UI toolkit and the shaders the client ships agree on: shader names, the parts a
// clip variant's name is made of, the property names the toolkit writes and the markers it looks
// for in a shader's name. The shader texts (Tools/DataWriter/Assets/Shaders) declare exactly these
// names, and the data writer registers every shader under them in mainData's script mapper.
//
// A variant's name is put together as the toolkit looks it up:
//   clip regions N = 1..4:  kUIHiddenPrefix + base + kUIClipSeparator + N   ("Hidden/UI/Colored 2")
//   soft clip (one region): base + kUISoftClipSuffix                         ("UI/Colored (SoftClip)")
//   mask texture clip:      kUIHiddenPrefix + base + kUIMaskClipSuffix        ("Hidden/UI/Text (TextureClip)")
//
// Clip region i receives two vectors. kUIClipRectNames[i]: (-x / w, -y / h, 1 / w, 1 / h) for
// the region's centre (x, y) and half size (w, h) in the draw call's space, so position * zw + xy
// is -1..1 across the region. kUIClipEdgeNames[i]: (sharpness x, sharpness y, sin a, cos a), the
// sharpness being half size / edge softness (1000 for no softness) and a the region's rotation.
// The soft-clip form reads the range from the main texture's scale and offset and the sharpness
// from kUIClipSharpnessName; the mask form reads kUIClipRectNames[0] and the mask texture.

#include <string>
#include <string_view>

inline constexpr const char* kUIDefaultShaderName = "UI/Colored";
inline constexpr const char* kUITextShaderName = "UI/Text";
// Font materials carry the engine's font shader; the toolkit draws them with its text shader.
inline constexpr const char* kUIFontShaderName = "Olvex/Font";
inline constexpr const char* kUIFontShaderSubstitute = kUITextShaderName;

inline constexpr const char* kUIHiddenPrefix = "Hidden/";
inline constexpr const char* kUIClipSeparator = " ";
inline constexpr const char* kUISoftClipSuffix = " (SoftClip)";
inline constexpr const char* kUIMaskClipSuffix = " (TextureClip)";
inline constexpr int kUIMaxClipRegions = 4;

inline constexpr const char* kUIClipRectNames[kUIMaxClipRegions] = {"_ClipRect0", "_ClipRect1", "_ClipRect2",
                                                                     "_ClipRect3"};
inline constexpr const char* kUIClipEdgeNames[kUIMaxClipRegions] = {"_ClipEdge0", "_ClipEdge1", "_ClipEdge2",
                                                                     "_ClipEdge3"};
inline constexpr const char* kUIClipMaskName = "_ClipMask";
inline constexpr const char* kUIClipSharpnessName = "_ClipSharpness";

// Text a shader's name contains when its colours are premultiplied by alpha, or when it draws a
// font whose glyphs are packed into separate colour channels.
inline constexpr const char* kUIPremultipliedMarker = "Premultiplied";
inline constexpr const char* kUIPackedMarker = "Packed";

// For atlases whose colours are premultiplied by alpha, and for fonts whose glyphs are packed into
// the four colour channels (the vertex colour says which channel a glyph reads).
inline constexpr const char* kUIPremultipliedShaderName = "UI/Colored Premultiplied";
inline constexpr const char* kUIPackedTextShaderName = "UI/Text Packed";

// Every base the client ships a shader under, each with its clip variants.
inline constexpr const char* kUIShaderBaseNames[] = {kUIDefaultShaderName, kUITextShaderName,
                                                     kUIPremultipliedShaderName, kUIPackedTextShaderName};

static_assert(std::char_traits<char>::length(kUIHiddenPrefix) == 7, "the toolkit drops exactly seven characters");
static_assert(std::string_view(kUIPremultipliedShaderName).find(kUIPremultipliedMarker) != std::string_view::npos &&
                  std::string_view(kUIPackedTextShaderName).find(kUIPackedMarker) != std::string_view::npos &&
                  std::string_view(kUIDefaultShaderName).find(kUIPremultipliedMarker) == std::string_view::npos &&
                  std::string_view(kUITextShaderName).find(kUIPackedMarker) == std::string_view::npos,
              "the toolkit tells the forms apart by their markers");
