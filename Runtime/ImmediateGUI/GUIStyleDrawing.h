#pragma once
// The native side of GUI styles: drawing a style (background, image, text) for a control state,
// measuring content for automatic layout, the native label and button controls, the default font
// and the default skin.
//
// Owns: the default-font and default-skin choices (by instance id).
// Threads: main thread only.
// Failures: no font draws and measures no text ("Couldn't load default font or font material!" is
// logged once per lookup that fails); a background that does not resolve is not drawn.

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Scripting/SerializedGUIStyle.h"

#include <string>

class Texture2D;
namespace TextRenderingPrivate
{
class Font;
}

// The native copy of a managed GUIContent.
struct GUIContentData
{
    std::u16string text;
    std::u16string tooltip;
    InstanceID image = 0;
};

// What the last style draw chose: the state, its tints and the snapped rectangle. Kept for
// diagnostics and tests; a culled draw leaves it unchanged.
struct GUIStyleDrawRecord
{
    int stateIndex = -1; // 0..7, m_Normal .. m_OnFocused
    ColorRGBA backgroundTint;
    ColorRGBA textColor;
    Rectf rect;
    bool drewText = false;
};
const GUIStyleDrawRecord& LastStyleDraw();

// The 16 x 16 alpha texture "OlvexGUIClip" every GUI draw is cut with: 0 on its one-texel border,
// 255 inside; the clip-texture matrix maps the clip rectangle onto its inside. Made on first use.
Texture2D* GUIClipTexture();

TextRenderingPrivate::Font* StyleFont(const GUIStyle& style);
float StyleLineHeight(const GUIStyle& style);

void DrawStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentData& content, bool isHover,
               bool isActive, bool on, bool hasKeyboardFocus);
void DrawStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentData& content,
                            int32_t controlID, bool on);
Vector2f CalcStyleSize(const GUIStyle& style, const GUIContentData& content);
float CalcStyleHeight(const GUIStyle& style, const GUIContentData& content, float width);
void CalcStyleMinMaxWidth(const GUIStyle& style, const GUIContentData& content, float& minWidth, float& maxWidth);

void SetDefaultGUIFont(InstanceID font);
InstanceID DefaultGUIFont();

void DoLabel(GUIState& state, const Rectf& rect, const GUIContentData& content, const GUIStyle& style);
bool DoButton(GUIState& state, const Rectf& rect, const GUIContentData& content, const GUIStyle& style);
inline constexpr int32_t kButtonHint = 2001146706;
