/*
 * Fills in the texture coordinates of a sprite's stored vertices, works out its local bounds and
 * drops geometry that fails the index or texture rectangle check. A stale flag in the render data
 * drives the work: reading the sprite or reloading a texture sets it, wake-up and GetRenderData
 * call the generator, and the generator clears it once the texture has resolved. Release waits for
 * the render fence first and calls the registered users afterwards.
 */
#include "Runtime/Rendering/Meshes/Sprite.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"

#include <algorithm>

OLVEX_IMPLEMENT_SERIALIZE(Sprite)

SpriteRenderData::SpriteRenderData() : vertices(kMemVertexData), indices(kMemVertexData) {}

Sprite::Sprite(int memoryLabel, ObjectCreationMode mode)
    : NamedObject(memoryLabel, mode), m_PixelsToUnits(100.0f), m_Extrude(0), m_RenderFence(0), m_FencePending(false)
{
}

Sprite::~Sprite() { m_CallbackUsers.clear(); }

void Sprite::ReleaseOnMainThread()
{
    // The render thread may still be reading the arrays a batch recorded.
    if (m_FencePending)
    {
        if (HasGfxDevice())
            CurrentGfxDevice().AwaitCpuFence(m_RenderFence);
        m_FencePending = false;
    }
    // The calls run over a copy, with the member list already empty, so a user that calls
    // RemoveCallbackUser from inside its callback cannot invalidate this loop.
    const std::vector<CallbackUser> users = m_CallbackUsers;
    m_CallbackUsers.clear();
    for (const CallbackUser& user : users)
        if (user.spriteDeleted != nullptr)
            user.spriteDeleted(user.user, this);
}

void Sprite::AddCallbackUser(const CallbackUser& user) { m_CallbackUsers.push_back(user); }

void Sprite::RemoveCallbackUser(void* user)
{
    m_CallbackUsers.erase(std::remove_if(m_CallbackUsers.begin(), m_CallbackUsers.end(),
                                         [user](const CallbackUser& u) { return u.user == user; }),
                          m_CallbackUsers.end());
}

// The offset counts pixels from the rectangle's centre, so the result is 0.5 plus offset over
// size: a width of 64 and an offset of 16 give (32 + 16) / 64 = 0.75.
Vector2f Sprite::GetNormalizedPivot() const
{
    const Rectf& tr = m_RD.textureRect;
    return Vector2f(((tr.x + tr.width * 0.5f + m_Offset.x) - tr.x) / tr.width,
                    ((tr.y + tr.height * 0.5f + m_Offset.y) - tr.y) / tr.height);
}

void Sprite::AwakeAfterLoad(int awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    GenerateTextureCoordinates(false, GetNormalizedPivot(), m_Rect);
}

const SpriteRenderData& Sprite::GetRenderData()
{
    RegenerateIfStale();
    return m_RD;
}

void Sprite::RegenerateIfStale()
{
    if (m_RD.uvsStale)
        GenerateTextureCoordinates(false, GetNormalizedPivot(), m_Rect);
}

void Sprite::GenerateTextureCoordinates(bool force, const Vector2f& p, const Rectf& r)
{
    if (!m_RD.uvsStale && !force)
        return;
    const Texture2D* texture = m_RD.texture;
    // The flag stays set here, so a later fetch tries again once the texture resolves.
    if (texture == nullptr)
        return;
    // A refused sprite stays stale too, but its arrays are now empty, so the next call passes the
    // check, loops over nothing and clears the flag without a second error.
    if (!ValidateTextureRect(*texture))
        return;
    const float W = float(texture->GetDataWidth()), H = float(texture->GetDataHeight());
    const float sx = m_RD.uvTransform.x, tx = m_RD.uvTransform.y, sy = m_RD.uvTransform.z, ty = m_RD.uvTransform.w;
    const Rectf& tr = m_RD.textureRect;
    // Right edge of the sprite in texture pixels; tx is where the pivot lies. With W 256, both
    // widths 64, pivot 0.5, sx 100 and tx 160, right is 64 + (160 - 32) = 192, so U runs from 0.5
    // to 0.75.
    const float right = tr.width + (tx - r.width * p.x);
    const float maxU = right / W, minU = (right - tr.width) / W;
    const float top = tr.height + (ty - r.height * p.y);
    const float maxV = top / H, minV = (top - tr.height) / H;
    const uint32_t rotation = SpritePackingRotationOf(m_RD.settingsRaw);
    for (StoredSpriteVertex& v : m_RD.vertices)
    {
        const float x = v.pos.x, y = v.pos.y;
        const float uBase = (x * sx + tx) / W, vBase = (y * sy + ty) / H;
        switch (rotation)
        {
        case kSpritePackingRotationNone: v.uv = Vector2f(uBase, vBase); break;
        // Mirrors within the sprite's own range: with the numbers above, x = -0.32 has uBase (160
        // - 32) / 256 = 0.5 and ends at 0.5 + (0.75 - 0.5) = 0.75.
        case kSpritePackingRotationFlipHorizontal: v.uv = Vector2f(minU + (maxU - uBase), vBase); break;
        case kSpritePackingRotationFlipVertical: v.uv = Vector2f(uBase, minV + (maxV - vBase)); break;
        case kSpritePackingRotationRotate180: v.uv = Vector2f(minU + (maxU - uBase), minV + (maxV - vBase)); break;
        case kSpritePackingRotationRotate90: v.uv = Vector2f((y * sx + tx) / W, (x * sy + ty) / H); break;
        default: break;
        }
    }
    m_RD.uvsStale = false;
}

AABB Sprite::GetLocalBounds(float ox, float oy) const
{
    const float ppu = m_PixelsToUnits;
    const float w = m_Rect.width / ppu, h = m_Rect.height / ppu;
    const float cx = m_Offset.x / ppu, cy = m_Offset.y / ppu;
    // A positive offset moves the box the other way: around origin 0, width 200, offset 50 and 100
    // pixels per unit give x from -1.5 to 0.5, so centre -0.5 and extent 1.
    const float x0 = ox - 0.5f * w - cx, x1 = ox + 0.5f * w - cx;
    const float y0 = oy - 0.5f * h - cy, y1 = oy + 0.5f * h - cy;
    const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    const float ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    return AABB{Vector3f((xmin + xmax) * 0.5f, (ymin + ymax) * 0.5f, 0.0f),
                Vector3f((xmax - xmin) * 0.5f, (ymax - ymin) * 0.5f, 0.1f)};
}

void Sprite::MarkAllUvsStale()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Sprite, sprites, false);
    for (Object* sprite : sprites)
        static_cast<Sprite*>(sprite)->m_RD.uvsStale = true;
}

void Sprite::EmptyGeometry()
{
    m_RD.vertices.clear();
    m_RD.indices.clear();
}

bool Sprite::ValidateIndices()
{
    const size_t vertexCount = m_RD.vertices.size();
    for (const uint16_t index : m_RD.indices)
        if (index >= vertexCount)
        {
            OLVEX_ERROR_OBJECT(GetInstanceID(),
                               "Corrupt sprite data in '%s': index %u beyond the %zu vertices; the geometry is dropped",
                               GetObjectName(), unsigned(index), vertexCount);
            EmptyGeometry();
            return false;
        }
    return true;
}

bool Sprite::ValidateTextureRect(const Texture2D& texture)
{
    // A tightly packed sprite has no usable texture rectangle to check.
    if (m_RD.vertices.empty() || IsSpriteTightlyPacked(m_RD.settingsRaw))
        return true;
    const Rectf& tr = m_RD.textureRect;
    const float W = float(texture.GetDataWidth()), H = float(texture.GetDataHeight());
    // Written as conditions that must hold, so a NaN in the rectangle fails them and is refused.
    // Touching the edge is allowed: x 192 plus width 64 fits a texture 256 wide.
    if (tr.width >= 0.0f && tr.height >= 0.0f && tr.x >= 0.0f && tr.y >= 0.0f && tr.x + tr.width <= W &&
        tr.y + tr.height <= H)
        return true;
    OLVEX_ERROR_OBJECT(GetInstanceID(),
                       "Corrupt sprite data in '%s': texture rectangle (%g, %g, %g, %g) outside its %g x %g "
                       "texture; the geometry is dropped",
                       GetObjectName(), tr.x, tr.y, tr.width, tr.height, W, H);
    EmptyGeometry();
    return false;
}

namespace
{
// A texture reload may change a texture's size: every sprite regenerates its coordinates when
// next fetched.
void InitializeSpriteClass() { GetTextureReloadHooks().markAllUvsStale = &Sprite::MarkAllUvsStale; }
void CleanupSpriteClass()
{
    // Clears the hook only while it still points here, so another function installed since then
    // stays in place.
    if (GetTextureReloadHooks().markAllUvsStale == &Sprite::MarkAllUvsStale)
        GetTextureReloadHooks().markAllUvsStale = nullptr;
}
} // namespace

void PublishSpriteClass()
{
    PublishClassCallbacks(kClassID_Sprite, &ProduceObject<Sprite>, sizeof(Sprite), &InitializeSpriteClass, nullptr,
                          &CleanupSpriteClass);
}
