#pragma once
// Sprite (class 213): a rectangle of a texture (often an atlas) with ready-made geometry for it,
// an indexed triangle list in sprite-local units. The geometry comes from the file; at run time
// the sprite fills in its vertices' texture coordinates from the texture's data size and the
// packing settings, answers its local bounds, and keeps its arrays alive while the render thread
// may still read them (the render fence a sprite batch stamps).
//
// Texture coordinates are generated at wake-up and again whenever a stale sprite is fetched
// (GetRenderData): a texture re-upload marks every sprite stale, and waiting for the next load
// would leave wrong coordinates on sprites already loaded.
//
// Loading checks what the file gives: indices must lie below the vertex count, and once the
// texture resolves the texture rectangle must lie inside it. A sprite failing either is
// reported and its geometry emptied, so it draws nothing.
//
// Threads: main thread (loading threads only run the serializers).

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <vector>

class Texture2D;

enum SpritePackingRotation : uint32_t
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotationRotate180 = 3,
    kSpritePackingRotationRotate90 = 4,
};

// settingsRaw: bit 0 packed, bit 1 rectangle packing (clear: tight), bits 2-5 the rotation.
constexpr uint32_t kSpriteSettingsPacked = 0x1;
constexpr uint32_t kSpriteSettingsRectanglePacking = 0x2;
inline uint32_t SpritePackingRotationOf(uint32_t settingsRaw) { return (settingsRaw >> 2) & 0xF; }
inline bool IsSpriteTightlyPacked(uint32_t settingsRaw)
{
    return (settingsRaw & kSpriteSettingsPacked) != 0 && (settingsRaw & kSpriteSettingsRectanglePacking) == 0;
}

// One stored vertex: the position only in version 2; version 1 stored the uv after it.
struct StoredSpriteVertex : SpriteVertex
{
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", 0x200000);
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
            if (transfer.IsStoredVersionAtMost(1))
                transfer.Transfer(uv, "uv", 0x200000);
    }
};
static_assert(sizeof(StoredSpriteVertex) == sizeof(SpriteVertex));

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<StoredSpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    SerializedRectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    bool uvsStale = true; // in memory only

    SpriteRenderData();
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Sprite : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Sprite;

    // Users told of deletion by call.
    struct CallbackUser
    {
        void* user;
        void (*spriteDeleted)(void* user, Sprite* sprite);
        void (*spriteChanged)(void* user, Sprite* sprite);
    };

    Sprite(int memoryLabel, ObjectCreationMode mode);
    ~Sprite() override;

    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int awakeMode) override;
    void ReleaseOnMainThread() override;
    static const char* GetTypeString() { return "Sprite"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The render data, its coordinates generated first when stale and the texture resolves.
    const SpriteRenderData& GetRenderData();
    // As stored, nothing regenerated (tests, the writer).
    SpriteRenderData& GetRenderDataForWrite() { return m_RD; }
    AABB GetLocalBounds(float offsetX, float offsetY) const;
    void GenerateTextureCoordinates(bool force, const Vector2f& pivot, const Rectf& rect);
    // The normalized pivot of the wake-up's generation.
    Vector2f GetNormalizedPivot() const;
    static void MarkAllUvsStale();

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { static_cast<Rectf&>(m_Rect) = rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float ppu) { m_PixelsToUnits = ppu; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool AreUvsStale() const { return m_RD.uvsStale; }

    // A device batch reads the arrays until the device passes `fence`.
    void StampRenderFence(uint32_t fence)
    {
        m_RenderFence = fence;
        m_FencePending = true;
    }
    bool IsFencePending() const { return m_FencePending; }
    uint32_t GetRenderFence() const { return m_RenderFence; }

    void AddCallbackUser(const CallbackUser& user);
    void RemoveCallbackUser(void* user);

private:
    // Refuses what the stored data cannot draw: reported, geometry emptied. False when refused.
    bool ValidateIndices();
    bool ValidateTextureRect(const Texture2D& texture);
    void EmptyGeometry();
    void RegenerateIfStale();

    SerializedRectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    uint32_t m_Extrude;
    uint32_t m_RenderFence;
    bool m_FencePending;
    std::vector<CallbackUser> m_CallbackUsers;
};

// Class hooks: registration of class 213.
void PublishSpriteClass();

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture", 0);
    transfer.Transfer(alphaTexture, "alphaTexture", 0);
    transfer.Transfer(vertices, "vertices", 0);
    transfer.Transfer(indices, "indices", 0);
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect", 0);
    transfer.Transfer(textureRectOffset, "textureRectOffset", 0x200000);
    transfer.Transfer(settingsRaw, "settingsRaw", 0);
    transfer.Transfer(uvTransform, "uvTransform", 0x200000);
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect", 0);
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    transfer.Transfer(m_Border, "m_Border", 0x200000);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits", 0);
    transfer.Transfer(m_Extrude, "m_Extrude", 0);
    transfer.Transfer(m_RD, "m_RD", 0);
    transfer.Align();
    if (transfer.IsReading())
    {
        m_RD.uvsStale = true;
        ValidateIndices();
    }
}
