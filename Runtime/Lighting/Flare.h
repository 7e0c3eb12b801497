#pragma once
// Flare (class 121): a lens-flare asset, the texture its images are cut from, how they are laid
// out in it, whether fog dims it, and its elements (one textured quad each, strung along the line
// from the flare's source through the screen centre). A light draws one through its "m_Flare";
// the flare manager (FlareManager.h) reads the members below.
//
// Serialized form (after NamedObject's "m_Name"): "m_FlareTexture" (PPtr<Texture>),
// "m_TextureLayout" (int), "m_Elements" (array of FlareElement: "m_ImageIndex", "m_Position",
// "m_Size", "m_Color", then the four bools "m_UseLightColor", "m_Rotate", "m_Zoom", "m_Fade"),
// "m_UseFog" (bool).
// Threads: main thread (the loading thread while it reads the asset).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <vector>

class Texture;

struct FlareElement
{
    int32_t imageIndex;
    float position; // 0 at the source, 1 at the screen centre
    float size;
    ColorRGBA color;
    bool useLightColor;
    bool rotate;
    bool zoom;
    bool fade;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(imageIndex, "m_ImageIndex");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(useLightColor, "m_UseLightColor");
        transfer.Transfer(rotate, "m_Rotate");
        transfer.Transfer(zoom, "m_Zoom");
        transfer.Transfer(fade, "m_Fade");
        transfer.Align();
    }
};

// The members of a flare asset the drawing reads.
struct FlareAsset
{
    InstanceID texture = 0;
    int32_t textureLayout = 0;
    bool useFog = false;
    // 0.5 / the texture's width and height, worked out on first draw (0 when the texture is gone).
    Vector2f halfTexel = Vector2f(-1.0f, -1.0f);
    std::vector<FlareElement> elements;
};

class Flare : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Flare;
    Flare(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Flare"; }
    OLVEX_DECLARE_SERIALIZE

    FlareAsset& GetAsset() { return m_Asset; }
    const FlareAsset& GetAsset() const { return m_Asset; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        PPtr<Texture> texture(m_Asset.texture);
        transfer.Transfer(texture, "m_FlareTexture");
        m_Asset.texture = texture.GetInstanceID();
        transfer.Transfer(m_Asset.textureLayout, "m_TextureLayout");
        transfer.Transfer(m_Asset.elements, "m_Elements");
        transfer.Transfer(m_Asset.useFog, "m_UseFog");
        transfer.Align();
        // The texture may have changed: its size is looked at again on the next draw.
        m_Asset.halfTexel = Vector2f(-1.0f, -1.0f);
    }

private:
    FlareAsset m_Asset;
};
