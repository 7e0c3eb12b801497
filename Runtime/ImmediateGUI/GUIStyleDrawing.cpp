/*
 * Draws styled rectangles with a background, text and an image, measures them, and builds labels
 * and buttons on top. DrawStyle picks one of eight style states, lays out the content and issues
 * the draws, cutting pixels through a shared clip texture and the matrix kept by GUIClipState. The
 * size functions generate text through the same helper as the drawing. DoButton gets a control id,
 * acts on the event type seen by that id, and on a repaint goes through DrawStyleWithControlID,
 * which works out hover, press and focus before calling DrawStyle.
 */
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMeshCache.h"

#include <algorithm>
#include <cmath>

namespace
{
InstanceID s_DefaultFont = 0;
GUIStyleDrawRecord s_LastDraw;
constexpr int kHideAndDontSave = 61;
// Tied to SetClipTextureMatrix: one border texel is 1/16 = 0.0625 and the inner 14 are 0.875 of
// the width, so this size and those constants must change together.
constexpr int kClipTextureSize = 16;

// Made on first use and made again once destroyed (tests and unloads may take them away).
InstanceID s_ClipTexture = 0;
InstanceID s_ClipMaterial = 0;
InstanceID s_ClipTextMaterial = 0;

// Zero on a one-texel ring and 255 inside, so in a 16 by 16 texture the inner 14 by 14 texels let
// pixels through and the border cuts them.
void ClipTexel(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0 : 255;
}

// A built-in resource, or the shader under its declared name where no built-in resources ship.
Shader* ClipShader(const char* resource, const char* declared)
{
    BuiltinResources* resources = GetBuiltinResources();
    if (resources != nullptr && AreBuiltinResourcesInitialized())
        if (Shader* shader = DynamicObjectCast<Shader>(resources->GetResource(kClassID_Shader, resource)))
            return shader;
    return FindShaderByName(declared);
}

// Looks the material up by id on each call and writes a new id back through the reference, so a
// destroyed material is replaced on the next draw.
Material* ClipMaterial(InstanceID& id, const char* resource, const char* declared)
{
    if (Material* material = DynamicObjectCast<Material>(FindLoadedObject(id)))
        return material;
    Material* material = Material::CreateWithShader(ClipShader(resource, declared), kHideAndDontSave);
    id = material->GetInstanceID();
    return material;
}

Material* ImageClipMaterial()
{
    return ClipMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip");
}

// Every GUI draw samples the clip texture through the global sheet.
void BindClipTexture()
{
    static const int32_t name = FastPropertyName::IndexOf("_GUIClipTexture");
    SetGlobalShaderTexture(GUIClipTexture(), name);
}

// Indexes m_States. The four on-states repeat the order of the first four, so DrawStyle can add a
// base of 0 or 4: 4 + kHover (1) is kOnHover (5).
enum StateIndex
{
    kNormal = 0,
    kHover,
    kActive,
    kFocused,
    kOnNormal,
    kOnHover,
    kOnActive,
    kOnFocused
};

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

PackedColor32 Pack(const ColorRGBA& color)
{
    PackedColor32 packed;
    ColorRGBA::ToPacked32(&packed, &color);
    return packed;
}

Texture* ResolveTexture(InstanceID id) { return id != 0 ? static_cast<Texture*>(PPtr<Texture>(id)) : nullptr; }
// An id that resolves to no texture counts as no background, and DrawStyle then falls back to
// another state.
bool HasBackground(const GUIStyleState& state) { return ResolveTexture(state.m_Background) != nullptr; }

Rectf Inset(const Rectf& r, const RectOffset& o)
{
    return Rectf{r.x + o.m_Left, r.y + o.m_Top, r.width - o.m_Left - o.m_Right, r.height - o.m_Top - o.m_Bottom};
}

// Width and height of the generated text; (0, 0) without a font or text module.
struct TextSize
{
    float width = 0.0f, height = 0.0f;
    TextMeshCacheEntry* entry = nullptr;
};

// Fetches the text mesh and its size; a null entry means there is nothing to draw. With
// ownFontSizeOnly, a style whose own font is unset or does not resolve passes 0 for font size and
// font style. Callers pass a wrapWidth of 0 for unwrapped text. The colour goes into the mesh
// request, not the material.
TextSize GenerateText(const GUIStyle& style, const std::u16string& text, float wrapWidth, const ColorRGBA& color,
                      bool ownFontSizeOnly)
{
    TextSize size;
    Font* font = StyleFont(style);
    if (font == nullptr || text.empty())
        return size;
    const bool ownFont = style.m_Font != 0 && static_cast<Font*>(PPtr<Font>(style.m_Font)) != nullptr;
    const int fontSize = ownFontSizeOnly && !ownFont ? 0 : style.m_FontSize;
    const int fontStyle = ownFontSizeOnly && !ownFont ? 0 : style.m_FontStyle;
    const float pixelsPerPoint = GUIStateIfExists() != nullptr ? GetGUIState().pixelsPerPoint : 1.0f;
    size.entry = GetTextMesh(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), font,
                             style.m_Alignment, 3, style.m_RichText, true, Pack(color), fontSize, wrapWidth, 16.0f, 1.0f,
                             pixelsPerPoint, fontStyle);
    if (size.entry != nullptr)
    {
        size.width = size.entry->rect.width;
        size.height = size.entry->rect.height;
    }
    return size;
}

Vector2f ImageSize(const GUIContentData& content)
{
    Texture* image = ResolveTexture(content.image);
    return image != nullptr ? Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()))
                            : Vector2f();
}

struct ContentRects
{
    Rectf image;
    Rectf text;
};

// Places image and text in r for image position 0 (image left of text), 1 (image above text), 2
// (image alone) or another value (text alone). The first switch scales the image and finds the
// size of the whole block; the block is then anchored in r, and the second switch places the parts
// inside it.
ContentRects LayoutContent(const GUIStyle& style, const Rectf& r, Vector2f image, Vector2f text)
{
    const float anchorsX[] = {0.0f, 0.5f, 1.0f};
    const int alignment = style.m_Alignment;
    // Alignment is a 3 by 3 grid, column by % 3 and row by / 3: 5 gives column 2 (right) and row 1
    // (middle). Values outside 0 to 8 fall back to top left.
    const float ax = alignment >= 0 && alignment <= 8 ? anchorsX[alignment % 3] : 0.0f;
    const float ay = alignment >= 0 && alignment <= 8 ? anchorsX[alignment / 3] : 0.0f;
    float iw = 0.0f, ih = 0.0f;
    Vector2f content(text.x, text.y);
    const auto scaled = [&](float s) {
        iw = std::floor(s * image.x + 0.5f);
        ih = std::floor(s * image.y + 0.5f);
    };
    switch (style.m_ImagePosition)
    {
    case 0:
        if (image.x > 0.0f)
        {
            // The image gets the width left beside the text, is not enlarged, and shrinks to
            // nothing when the text takes it all. In a 100 by 20 rectangle with 60-wide text, a 64
            // by 64 image scales by min(40 / 64, 20 / 64) = 0.3125 to 20 by 20, making the block
            // 80 wide.
            scaled(std::clamp(std::min((r.width - text.x) / image.x, r.height / image.y), 0.0f, 1.0f));
            content = Vector2f(iw + text.x, std::max(text.y, ih));
        }
        break;
    case 1:
        if (image.x > 0.0f)
        {
            scaled(std::clamp(std::min((r.height - text.y) / image.y, r.width / image.x), 0.0f, 1.0f));
            content = Vector2f(std::max(text.x, iw), ih + text.y);
        }
        break;
    case 2:
        if (image.x > 0.0f)
        {
            scaled(std::min({r.width / image.x, r.height / image.y, 1.0f}));
            content = Vector2f(iw, ih);
        }
        break;
    default:
        break;
    }
    // Rounded to whole units. A block larger than r gives a negative slack, so a centred one
    // sticks out on both sides: 120 in 100 starts at -10.
    const float x0 = std::floor(style.m_ContentOffset.x + r.x + ax * (r.width - content.x) + 0.5f);
    const float y0 = std::floor(style.m_ContentOffset.y + r.y + ay * (r.height - content.y) + 0.5f);
    ContentRects out;
    switch (style.m_ImagePosition)
    {
    case 0:
        out.image = Rectf{x0, y0 + (content.y - ih) / 2.0f, iw, ih};
        // One unit separates image and text; content.x does not include it, so the anchoring
        // ignores it.
        out.text = Rectf{iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (content.y - text.y) / 2.0f, text.x, text.y};
        break;
    case 1:
        out.image = Rectf{std::floor(x0 + (content.x - iw) / 2.0f + 0.5f), y0, iw, ih};
        out.text = Rectf{std::floor(x0 + (content.x - text.x) / 2.0f + 0.5f), y0 + ih, text.x, text.y};
        break;
    case 2:
        out.image = Rectf{std::floor(x0 + (content.x - iw) / 2.0f + 0.5f), y0, iw, ih};
        break;
    default:
        out.text = Rectf{x0, y0, text.x, text.y};
        break;
    }
    return out;
}

void DrawTextMesh(TextMeshCacheEntry& entry, const Rectf& rect)
{
    if (!HasGfxDevice() || entry.mesh == nullptr || entry.mesh->GetVertexCount() == 0)
        return;
    Font* font = PPtr<Font>(entry.font);
    Texture* atlas = font != nullptr ? static_cast<Texture*>(font->m_Texture) : nullptr;
    if (atlas == nullptr)
        return;
    static const int32_t mainTex = FastPropertyName::IndexOf("_MainTex");
    Material* material = ClipMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader",
                                      "Hidden/Internal-GUITextureClipText");
    material->SetTexture(mainTex, atlas);
    material->SetTextureScale(mainTex, Vector2f{1.0f, 1.0f});
    material->SetTextureOffset(mainTex, Vector2f{0.0f, 0.0f});
    BindClipTexture();
    GfxDevice& device = CurrentGfxDevice();
    const Matrix4x4f savedCamera = device.FetchCameraMatrix();
    // The mesh comes from a cache and is moved into rect by a translation in the camera matrix.
    // The saved matrix must be put back, since later draws count on the identity
    // LoadDeviceTransform loaded.
    const Vector2f offset = TextMeshCacheEntry::GetOffset(entry, TextRect{rect.x, rect.y, rect.width, rect.height});
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    matrix.Translate(Vector3f(offset.x, offset.y, 0.0f));
    device.LoadCameraMatrix(matrix);
    DrawTextMeshWithMaterial(*entry.mesh, *material);
    device.LoadCameraMatrix(savedCamera);
}

bool RectInside(const Rectf& r, float x, float y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }
} // namespace

const GUIStyleDrawRecord& LastStyleDraw() { return s_LastDraw; }

Texture2D* GUIClipTexture()
{
    if (Texture2D* texture = DynamicObjectCast<Texture2D>(FindLoadedObject(s_ClipTexture)))
        return texture;
    Texture2D* texture = CreateGeneratedTexture2D("OlvexGUIClip", kClipTextureSize, kClipTextureSize,
                                                  kTexFormatAlpha8, &ClipTexel, 0, false);
    // Point-sampled and clamped: the border stays a hard edge and never wraps into the inside.
    GLTextureSettings& settings = texture->GetSettingsForWriting();
    settings.m_FilterMode = 0;
    settings.m_WrapMode = 1;
    texture->ApplySettings();
    s_ClipTexture = texture->GetInstanceID();
    return texture;
}

void SetDefaultGUIFont(InstanceID font) { s_DefaultFont = font; }
InstanceID DefaultGUIFont() { return s_DefaultFont; }

// Tries the style's font, then the one set by SetDefaultGUIFont, then the built-in one. It can
// return null after logging, so callers test the result.
Font* StyleFont(const GUIStyle& style)
{
    if (style.m_Font != 0)
        if (Font* font = PPtr<Font>(style.m_Font))
            return font;
    if (s_DefaultFont != 0)
        if (Font* font = PPtr<Font>(s_DefaultFont))
            return font;
    Font* builtin = BuiltinDefaultFont();
    if (builtin == nullptr)
        OLVEX_ERROR("Couldn't load default font or font material!");
    return builtin;
}

float StyleLineHeight(const GUIStyle& style)
{
    Font* font = StyleFont(style);
    if (font == nullptr)
        return 0.0f;
    // Scales the spacing to the requested size: spacing 20 at font size 16 becomes 40 for style
    // size 32, while under the kMaxFontSize cap. A zero size on either side skips this, which also
    // avoids dividing by zero.
    if (style.m_FontSize != 0 && font->m_FontSize != 0)
        return font->m_LineSpacing * static_cast<float>(std::min(style.m_FontSize, kMaxFontSize)) /
               static_cast<float>(font->m_FontSize);
    return font->m_LineSpacing;
}

// Snaps the rectangle, chooses a state, then draws background, text and image in that order. The
// choice is recorded in s_LastDraw before any device test, so LastStyleDraw has it without a
// device too.
void DrawStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentData& content, bool isHover,
               bool isActive, bool on, bool hasKeyboardFocus)
{
    const float w = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : rect.width;
    const float h = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : rect.height;
    Rectf r;
    // Rounds both edges, not the width, so neighbours sharing an edge leave no gap: x = 10.4 and w
    // = 20.3 give 10 to 31, and a neighbour at 30.7 starts at 31.
    r.x = std::floor(rect.x + 0.5f);
    r.y = std::floor(rect.y + 0.5f);
    r.width = std::floor(rect.x + w + 0.5f) - r.x;
    r.height = std::floor(rect.y + h + 0.5f) - r.y;
    const Rectf visible = state.clip.visibleRect;
    // Tests the vertical range; returning here leaves s_LastDraw from the previous draw.
    if (visible.y > r.y + r.height || r.y > visible.y + visible.height)
        return;

    isHover = isHover && state.hot->allowHover != 0;
    const int base = on ? kOnNormal : kNormal;
    const GUIStyleState* states = style.m_States;
    // Later tests win: hover, then keyboard focus, then a press, which also needs hover. A state
    // is a candidate if it has a background; a focused control without a focused background
    // borrows the hover one.
    int candidate = -1;
    if (isHover && HasBackground(states[base + kHover]))
        candidate = base + kHover;
    if (hasKeyboardFocus)
    {
        if (HasBackground(states[base + kFocused]))
            candidate = base + kFocused;
        else if (HasBackground(states[base + kHover]))
            candidate = base + kHover;
    }
    if (isHover && isActive && HasBackground(states[base + kActive]))
        candidate = base + kActive;
    const bool disabled = state.enabled == 0;
    if (disabled)
        candidate = -1;
    // Normal is used even with no background, since its text colour is still needed. A disabled
    // control that is on still shows the on-normal state when that has a background.
    int chosen = kNormal;
    if (candidate >= 0 && HasBackground(states[candidate]))
        chosen = candidate;
    else if (on && HasBackground(states[kOnNormal]))
        chosen = kOnNormal;
    const GUIStyleState& drawn = states[chosen];

    const float alpha = disabled ? 0.5f : 1.0f;
    ColorRGBA tint = Multiply(state.color, state.backgroundColor);
    tint.a *= alpha;
    ColorRGBA textColor = Multiply(Multiply(drawn.m_TextColor, state.color), state.contentColor);
    textColor.a *= alpha;
    ColorRGBA imageTint = Multiply(state.color, state.contentColor);
    imageTint.a *= alpha;
    s_LastDraw = GUIStyleDrawRecord{chosen, tint, textColor, r, false};

    state.clip.SetClipTextureMatrix(visible);
    if (Texture* background = ResolveTexture(drawn.m_Background); background != nullptr && HasGfxDevice())
    {
        const RectOffset& o = style.m_Overflow;
        const Rectf grown{r.x - o.m_Left, r.y - o.m_Top, r.width + o.m_Left + o.m_Right, r.height + o.m_Top + o.m_Bottom};
        BindClipTexture();
        DrawGUITexture(grown, background, style.m_Border.m_Left, style.m_Border.m_Right, style.m_Border.m_Top,
                       style.m_Border.m_Bottom, Pack(tint), ImageClipMaterial());
    }

    const Rectf padded = Inset(r, style.m_Padding);
    const bool imageOnly = style.m_ImagePosition == 2;
    const bool textOnly = style.m_ImagePosition == 3;
    Vector2f image = textOnly ? Vector2f() : ImageSize(content);
    float wrap = 0.0f;
    if (style.m_WordWrap)
    {
        // The text has not been measured yet, so the image is scaled against the whole padded
        // rectangle: 100 by 20 with a 64 by 64 image gives 20, leaving 80 to wrap in.
        wrap = padded.width;
        if (style.m_ImagePosition == 0 && image.x > 0.0f)
            wrap -= std::floor(std::clamp(std::min(padded.width / image.x, padded.height / image.y), 0.0f, 1.0f) * image.x + 0.5f);
    }
    TextSize text;
    if (!imageOnly && !content.text.empty())
        text = GenerateText(style, content.text, wrap, textColor, false);
    const ContentRects placed = LayoutContent(style, padded, image, Vector2f(text.width, text.height));

    const float contentW = std::max(placed.text.x + placed.text.width, placed.image.x + placed.image.width) -
                           std::min(placed.text.x, placed.image.x);
    if (style.m_TextClipping != 0 && (contentW > padded.width || text.height > padded.height))
    {
        Rectf clipRect{padded.x + style.m_ContentOffset.x + style.clipOffset.x,
                       padded.y + style.m_ContentOffset.y + style.clipOffset.y, padded.width, padded.height};
        // Intersected with the visible rectangle, so a style's clip cannot show more than the clip
        // stack allows.
        const float left = std::max(clipRect.x, visible.x), top = std::max(clipRect.y, visible.y);
        const float right = std::min(clipRect.x + clipRect.width, visible.x + visible.width);
        const float bottom = std::min(clipRect.y + clipRect.height, visible.y + visible.height);
        // The clip matrix still holds the visible rectangle here, so this exit has nothing to
        // restore.
        if (right <= left || bottom <= top)
            return;
        state.clip.SetClipTextureMatrix(Rectf{left, top, right - left, bottom - top});
    }
    if (text.entry != nullptr && placed.text.width != 0.0f)
    {
        s_LastDraw.drewText = true;
        DrawTextMesh(*text.entry, placed.text);
    }
    if (placed.image.width != 0.0f && HasGfxDevice())
        if (Texture* picture = ResolveTexture(content.image))
        {
            BindClipTexture();
            DrawGUITexture(placed.image, picture, 0, 0, 0, 0, Pack(imageTint), ImageClipMaterial());
        }
    // Puts the stack's rectangle back, so a narrower content clip ends with this call.
    state.clip.SetClipTextureMatrix(visible);
}

void DrawStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContentData& content,
                            int32_t id, bool on)
{
    const GUIEventRecord& event = state.Event();
    // The event's position is local to the top clip, as Apply wrote it, so rect must be in those
    // coordinates too.
    const bool inside = RectInside(rect, event.mousePosition[0], event.mousePosition[1]);
    const int32_t hotControl = state.hot->hotControl;
    bool hover = false;
    if (inside && state.clip.mouseInside != 0)
    {
        state.mouseUsed = 1;
        // While another control is hot this one does not light up, so dragging a press across
        // other buttons highlights none of them.
        hover = id == hotControl || hotControl == 0;
    }
    const bool keyboardFocus = id == state.keyboardControl && state.enabled != 0 && state.showKeyboardControl != 0;
    // Active needs the pointer inside, so a held button looks released while the pointer is off
    // it, yet stays hot.
    DrawStyle(style, state, rect, content, hover, id == hotControl && inside && state.enabled != 0, on, keyboardFocus);
    if (!content.tooltip.empty())
    {
        if (id == hotControl || (inside && state.clip.mouseInside != 0))
        {
            state.hasMouseTooltip = true;
            state.mouseTooltip = content.tooltip;
        }
        if (keyboardFocus)
        {
            state.hasKeyboardTooltip = true;
            state.keyboardTooltip = content.tooltip;
        }
    }
}

// Natural size without wrapping. For image position 0, text of 60 by 16, an image of 20 by 20 and
// padding of 4 on each side give 80 by 20, then 88 by 28. A fixed width or height replaces its
// axis, padding included.
Vector2f CalcStyleSize(const GUIStyle& style, const GUIContentData& content)
{
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const bool imageOnly = style.m_ImagePosition == 2;
    const bool textOnly = style.m_ImagePosition == 3;
    TextSize text;
    const bool hasText = !imageOnly && !content.text.empty();
    if (hasText)
        text = GenerateText(style, content.text, 0.0f, ColorRGBA(1, 1, 1, 1), false);
    const Vector2f image = textOnly ? Vector2f() : ImageSize(content);
    Vector2f size;
    switch (style.m_ImagePosition)
    {
    case 0: size = Vector2f(text.width + image.x, std::max(text.height, image.y)); break;
    case 1: size = Vector2f(std::max(text.width, image.x), text.height + image.y); break;
    case 2: size = image; break;
    case 3: size = Vector2f(text.width, text.height); break;
    default: break;
    }
    // Content with neither text nor image still gets the height of one line.
    if (!hasText && image.x <= 0.0f && !imageOnly)
        size.y = StyleLineHeight(style);
    size.x = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : size.x + style.m_Padding.m_Left + style.m_Padding.m_Right;
    size.y = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : size.y + style.m_Padding.m_Top + style.m_Padding.m_Bottom;
    return size;
}

// Height for a given outer width: padding comes off before the text wraps and is added back to the
// height. The image counts at its full pixel height, and a fixed height is returned as it is.
float CalcStyleHeight(const GUIStyle& style, const GUIContentData& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    const float textWidth = width - style.m_Padding.m_Left - style.m_Padding.m_Right;
    TextSize text;
    if (style.m_ImagePosition != 2 && !content.text.empty())
        text = GenerateText(style, content.text, style.m_WordWrap ? textWidth : 0.0f, ColorRGBA(1, 1, 1, 1), false);
    const float image = style.m_ImagePosition == 3 ? 0.0f : ImageSize(content).y;
    float height = 0.0f;
    switch (style.m_ImagePosition)
    {
    case 0: height = std::max(text.height, image); break;
    case 1: height = text.height + image; break;
    case 2: height = image; break;
    case 3: height = text.height; break;
    default: break;
    }
    return height + style.m_Padding.m_Top + style.m_Padding.m_Bottom;
}

void CalcStyleMinMaxWidth(const GUIStyle& style, const GUIContentData& content, float& minWidth, float& maxWidth)
{
    if (style.m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return;
    }
    TextSize text;
    if (style.m_ImagePosition != 2 && !content.text.empty())
        text = GenerateText(style, content.text, 0.0f, ColorRGBA(1, 1, 1, 1), true);
    maxWidth = text.width;
    // Wrapped text may narrow to 32, or to its own width if that is smaller: 200 gives 32, and 20
    // gives 20.
    minWidth = style.m_WordWrap ? std::min(maxWidth, 32.0f) : maxWidth;
    const Vector2f image = style.m_ImagePosition == 3 ? Vector2f() : ImageSize(content);
    if (image.x > 0.0f)
    {
        // An image beside the text adds to both limits, while one above it sets a floor under
        // them.
        if (style.m_ImagePosition == 2)
            minWidth = maxWidth = image.x;
        else if (style.m_ImagePosition == 0)
        {
            minWidth += image.x;
            maxWidth += image.x;
        }
        else if (style.m_ImagePosition == 1)
        {
            minWidth = std::max(minWidth, image.x);
            maxWidth = std::max(maxWidth, image.x);
        }
    }
    const float padding = static_cast<float>(style.m_Padding.m_Left + style.m_Padding.m_Right);
    minWidth += padding;
    maxWidth += padding;
}

// Takes no control id, so a label does not move the id list's cursor and can skip every event but
// the repaint.
void DoLabel(GUIState& state, const Rectf& rect, const GUIContentData& content, const GUIStyle& style)
{
    if (EventKind(state.Event()) != kEventRepaint)
        return;
    DrawStyle(style, state, rect, content, false, false, false, false);
    const GUIEventRecord& event = state.Event();
    if (!content.tooltip.empty() && RectInside(rect, event.mousePosition[0], event.mousePosition[1]) &&
        RectInside(state.clip.visibleRect, event.mousePosition[0], event.mousePosition[1]))
    {
        state.hasMouseTooltip = true;
        state.mouseTooltip = content.tooltip;
    }
}

bool DoButton(GUIState& state, const Rectf& rect, const GUIContentData& content, const GUIStyle& style)
{
    // Requested on every event before looking at the type, since ids depend on the order of
    // requests. In a Used event the id is -1 and the switch below ends in its default case.
    const int32_t id = state.GetControlID(kButtonHint, kFocusNative, &rect);
    GUIEventRecord& event = state.Event();
    const bool inside = RectInside(rect, event.mousePosition[0], event.mousePosition[1]);
    switch (state.GetEventTypeForControl(id))
    {
    case kEventMouseDown:
        if (inside)
        {
            // Being hot brings the following drag and release here even from outside the clip;
            // marking the event used keeps the press from later controls.
            state.hot->hotControl = id;
            event.type = kEventUsed;
        }
        return false;
    case kEventMouseUp:
        if (state.hot->hotControl != id)
            return false;
        // Cleared before the inside test, so a release elsewhere cancels the click and does not
        // leave the button hot.
        state.hot->hotControl = 0;
        event.type = kEventUsed;
        if (!inside)
            return false;
        state.changed = 1;
        return true;
    case kEventMouseDrag:
        if (state.hot->hotControl == id)
            event.type = kEventUsed;
        return false;
    case kEventKeyDown:
        // Space (32) clicks at once on the key press, without making the button hot.
        if (event.character == 32 && state.keyboardControl == id)
        {
            event.type = kEventUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case kEventRepaint:
        DrawStyleWithControlID(style, state, rect, content, id, false);
        return false;
    default:
        return false;
    }
}
