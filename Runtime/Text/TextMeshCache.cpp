#include "Runtime/Text/TextMeshCache.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int kMaxCachedFontSize = 500;
// An entry survives this many frames without being asked for.
constexpr int kUnusedFramesKept = 5;

// Entries in the order they were made; the first match wins, so order is part of the answer.
std::vector<std::unique_ptr<TextMeshCacheEntry>>& Cache()
{
    static std::vector<std::unique_ptr<TextMeshCacheEntry>> cache;
    return cache;
}

float Round(float v) { return std::floor(v + 0.5f); }

void DestroyEntry(TextMeshCacheEntry& entry)
{
    if (entry.meshID != 0)
        if (Object* mesh = FindLoadedObject(entry.meshID))
            DestroyObjectNow(mesh);
    entry.mesh = nullptr;
    entry.meshID = 0;
}

void BuildTextMeshMesh(const TextMeshGenerator& generator, const std::vector<UIVertex>& vertices,
                       TextMeshCacheEntry& entry)
{
    Mesh* mesh = NewEngineObject<Mesh>(4, kMemVertexData);
    if (mesh == nullptr)
        return;
    mesh->ApplyHideFlags(61);
    mesh->SetUploadHint(true);
    entry.mesh = mesh;
    entry.meshID = mesh->GetInstanceID();

    const uint32_t count = static_cast<uint32_t>(vertices.size());
    std::vector<Vector3f> positions(count);
    std::vector<PackedColor32> colors(count);
    std::vector<float> uvs(2 * count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[2 * i] = vertices[i].uv0.x;
        uvs[2 * i + 1] = vertices[i].uv0.y;
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors(colors.data(), count);
    mesh->SetUv(0, uvs.data(), 2, count);

    const int materials = generator.MaterialCount();
    mesh->SetSubMeshCount(static_cast<uint32_t>(materials), false);
    for (int m = 0; m < materials; ++m)
    {
        const std::vector<uint16_t>& indices = generator.Indices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(m),
                             kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
    mesh->RecalculateBounds();
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), false);
}

void GenerateTextMesh(Font& font, TextMeshCacheEntry& entry)
{
    std::vector<UIVertex> vertices(4 * entry.text.size() + 4);
    TextMeshSettings settings;
    settings.color = entry.color;
    settings.size = entry.fontSize;
    settings.widthLimit = entry.widthLimit;
    settings.richText = entry.richText;
    settings.fontStyle = entry.fontStyle;
    settings.lineSpacing = entry.lineSpacing;
    settings.sizeScale = entry.sizeScale;
    settings.alignment = entry.alignment;
    settings.tabSize = static_cast<int>(entry.tabSize);
    settings.pixelCorrect = entry.pixelCorrect;
    TextMeshGenerator generator(entry.text.data(), static_cast<int>(entry.text.size()), font, settings, vertices);
    generator.Setup();
    generator.Generate();
    entry.rect = generator.GetTextRect();
    BuildTextMeshMesh(generator, vertices, entry);
    entry.cursorPositions = generator.CursorPositions();
}

bool Matches(const TextMeshCacheEntry& e, InstanceID font, int anchor, int alignment, float widthLimit,
             float tabSize, float lineSpacing, const uint16_t* text, int length, int size, float sizeScale,
             int style, bool richText, bool pixelCorrect, PackedColor32 color)
{
    return e.font == font && (anchor == 9 || (e.anchor == anchor && e.alignment == alignment)) &&
           e.widthLimit == widthLimit && e.tabSize == tabSize && e.lineSpacing == lineSpacing &&
           e.text.size() == static_cast<size_t>(length) && std::equal(e.text.begin(), e.text.end(), text) &&
           e.fontSize == size && e.sizeScale == sizeScale && e.fontStyle == style && e.richText == richText &&
           e.pixelCorrect == pixelCorrect && e.color.r == color.r && e.color.g == color.g && e.color.b == color.b &&
           e.color.a == color.a;
}
} // namespace

Font* BuiltinDefaultFont()
{
    // Looked up once, once the built-in resources are there; kept by id for the process.
    static InstanceID s_DefaultFont = 0;
    static bool s_LookedUp = false;
    if (!s_LookedUp && GetBuiltinResources() != nullptr && AreBuiltinResourcesInitialized())
    {
        s_LookedUp = true;
        if (Font* font = DynamicObjectCast<Font>(GetBuiltinResources()->GetResource(kClassID_Font, "Arial.ttf")))
            s_DefaultFont = font->GetInstanceID();
    }
    return s_DefaultFont != 0 ? DynamicObjectCast<Font>(FindLoadedObject(s_DefaultFont)) : nullptr;
}

TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                bool richText, bool pixelCorrect, PackedColor32 color, int fontSize,
                                float widthLimit, float tabSize, float lineSpacing, float sizeScale, int fontStyle)
{
    if (font == nullptr)
        font = BuiltinDefaultFont();
    if (font == nullptr || length < 0 || (text == nullptr && length > 0))
        return nullptr;
    const bool dynamic = font->IsDynamic();
    const int style = dynamic ? fontStyle : 0;
    const int size = dynamic ? std::min(fontSize, kMaxCachedFontSize) : 0;
    if (anchor >= 0 && anchor <= 8 && alignment == 3)
        alignment = anchor % 3;

    const InstanceID fontID = font->GetInstanceID();
    const int frame = CurrentFontFrame();
    for (const std::unique_ptr<TextMeshCacheEntry>& entry : Cache())
        if (Matches(*entry, fontID, anchor, alignment, widthLimit, tabSize, lineSpacing, text, length, size,
                    sizeScale, style, richText, pixelCorrect, color))
        {
            entry->lastUsedFrame = frame;
            if (entry->meshID != 0 && FindLoadedObject(entry->meshID) == nullptr)
            {
                entry->mesh = nullptr;
                entry->meshID = 0;
                GenerateTextMesh(*font, *entry);
            }
            return entry.get();
        }

    if (!dynamic && (fontSize != 0 || fontStyle != 0))
        OLVEX_WARNING("Font size and style overrides are only supported for dynamic fonts.");
    auto entry = std::make_unique<TextMeshCacheEntry>();
    entry->font = fontID;
    entry->anchor = anchor == 9 ? 0 : anchor;
    entry->alignment = alignment;
    entry->pixelCorrect = pixelCorrect;
    entry->widthLimit = widthLimit;
    entry->lineSpacing = lineSpacing;
    entry->tabSize = tabSize;
    entry->richText = richText;
    entry->fontSize = size;
    entry->sizeScale = sizeScale;
    entry->fontStyle = style;
    entry->color = color;
    entry->text.assign(text, text + length);
    GenerateTextMesh(*font, *entry);
    entry->lastUsedFrame = frame;
    Cache().push_back(std::move(entry));
    return Cache().back().get();
}

void EvictUnusedTextMeshes()
{
    const int frame = CurrentFontFrame();
    auto& cache = Cache();
    auto keep = std::stable_partition(cache.begin(), cache.end(), [frame](const auto& entry) {
        return frame - entry->lastUsedFrame <= kUnusedFramesKept;
    });
    for (auto it = keep; it != cache.end(); ++it)
        DestroyEntry(**it);
    cache.erase(keep, cache.end());
}

void FlushTextMeshCache()
{
    // Destroying a mesh may call back into font code; empty the list first so nothing sees it half-gone.
    std::vector<std::unique_ptr<TextMeshCacheEntry>> old;
    old.swap(Cache());
    for (auto& entry : old)
        DestroyEntry(*entry);
}

int TextMeshCacheSize() { return static_cast<int>(Cache().size()); }

Vector2f TextMeshCacheEntry::GetOffset(const TextMeshCacheEntry& entry, const TextRect& rect)
{
    if (entry.anchor < 0 || entry.anchor > 8)
        return Vector2f{0.0f, 0.0f};
    const float textHeight = entry.rect.height;
    const int column = entry.anchor % 3, row = entry.anchor / 3;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    float y = row == 0 ? rect.y : row == 1 ? (rect.y + (rect.y + rect.height) - textHeight) * 0.5f
                                           : rect.y + rect.height - textHeight;
    if (entry.pixelCorrect)
    {
        x = Round(x);
        y = Round(y);
    }
    return Vector2f{x, y};
}

Vector2f TextMeshCacheEntry::GetCursorPosition(const TextMeshCacheEntry& entry, const TextRect& rect, int index)
{
    int i = index < 0 ? 0 : std::min(index, static_cast<int>(entry.text.size()));
    if (4 * i + 4 > 65535)
        i = 16382;
    // The generator records one position per laid-out character plus one; a cut text has fewer.
    if (entry.cursorPositions.empty())
        return GetOffset(entry, rect);
    i = std::min(i, static_cast<int>(entry.cursorPositions.size()) - 1);
    const Vector2f offset = GetOffset(entry, rect);
    return Vector2f{entry.cursorPositions[i].x + offset.x, entry.cursorPositions[i].y + offset.y};
}

int TextMeshCacheEntry::GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const TextRect& rect, Vector2f point)
{
    Font* font = DynamicObjectCast<Font>(FindLoadedObject(entry.font));
    float lineHeight = 0.0f;
    if (font != nullptr)
    {
        lineHeight = entry.fontSize != 0 && font->m_FontSize != 0
                         ? std::min(entry.fontSize, kMaxCachedFontSize) * font->m_LineSpacing / font->m_FontSize
                         : font->m_LineSpacing;
        if (entry.pixelCorrect)
            lineHeight = Round(lineHeight);
    }
    const Vector2f offset = GetOffset(entry, rect);
    const float px = point.x - offset.x, py = point.y - offset.y;
    const std::vector<Vector2f>& cursors = entry.cursorPositions;
    const int count = static_cast<int>(cursors.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = cursors[mid];
        if (c.y <= py - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (c.y > py)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = cursors[mid + 1 < count ? mid + 1 : mid];
        const Vector2f& prev = cursors[mid > 0 ? mid - 1 : mid];
        const float right = (c.x + (next.y == c.y ? next.x : 10000.0f)) * 0.5f;
        if (right < px)
        {
            lo = mid + 1;
            continue;
        }
        const float left = (c.x + (prev.y == c.y ? prev.x : -10000.0f)) * 0.5f;
        if (left > px)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    return hi < 0 ? 0 : hi;
}
