/*
 * Keeps a camera's image filters in two ordered lists, one per stage, and manages the two pooled
 * textures used while filters run. Add and Remove edit the lists, Prepare fetches the textures,
 * and ReleaseTemporaries or the destructor gives them back. BlitPassRange stands apart and turns a
 * pass number into a range.
 */
#include "Runtime/Rendering/ImageFilters.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Material.h"
#include "Runtime/Rendering/RenderTexture.h"
#include "Runtime/Rendering/TempRenderTexturePool.h"
#include "Runtime/Services/Logging/Logging.h"

#include <algorithm>

namespace
{
bool s_WarnedNoRenderTextures = false;

// Scans the whole list, so the last filter at or before this position decides the place. With
// positions 0, 2, 2, 5, a new 2 goes to index 3.
void Insert(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    const int position = ImageFilterReceiverPosition(filter.receiver);
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (ImageFilterReceiverPosition(list[i].receiver) <= position)
            at = i + 1;
    list.push_back(filter);
    // Moves the filter just appended to its place and shifts the later ones up by one, keeping
    // their order.
    std::rotate(list.begin() + at, list.end() - 1, list.end());
}

void RemoveFrom(dynamic_array<ImageFilter>& list, InstanceID receiver, ImageFilterCallback callback)
{
    // Runs backwards so that an erase shifts only entries already visited; an empty list ends at
    // once.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].receiver == receiver && list[i].callback == callback)
            list.erase(list.begin() + i);
}

// Takes the pointer by reference and clears it even without a pool, so a second release does
// nothing.
void ReleaseToPool(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
            pool->Release(texture);
    texture = nullptr;
}
} // namespace

int ImageFilterReceiverPosition(InstanceID receiver)
{
    Component* component = DynamicObjectCast<Component>(FindLoadedObject(receiver));
    GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

ImageFilters::~ImageFilters() { ReleaseTemporaries(); }

void ImageFilters::Add(const ImageFilter& filter) { Insert(filter.opaqueStage != 0 ? m_Opaque : m_Final, filter); }

void ImageFilters::Remove(InstanceID receiver, ImageFilterCallback callback)
{
    RemoveFrom(m_Opaque, receiver, callback);
    RemoveFrom(m_Final, receiver, callback);
}

RenderTexture* ImageFilters::MakeTemporary(bool withDepth, bool hdr, int antiAliasing)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    if (pool == nullptr || !HasGfxDevice())
        return nullptr;
    GfxDevice& device = CurrentGfxDevice();
    const int format = hdr ? device.DefaultHDRFormat() : device.DefaultColorFormat();
    RenderTexture* texture = pool->Get(-1, -1, withDepth ? 2 : 0, format, 0, kTempReadWriteDefault, antiAliasing);
    if (texture != nullptr)
    {
        texture->ApplyFlipSign(true);
        texture->SetObjectName("ImageEffects Temp");
    }
    return texture;
}

void ImageFilters::Prepare(bool needTexture, bool hdr, int antiAliasing)
{
    if (m_Opaque.empty() && m_Final.empty() && !needTexture)
        return;
    if (!RenderTexture::CanCreate())
    {
        if (!s_WarnedNoRenderTextures)
            OLVEX_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_WarnedNoRenderTextures = true;
        return;
    }
    // One opaque filter that turns the image to low range is enough to make the second texture low
    // range; the first keeps the requested range.
    bool secondHdr = hdr;
    for (const ImageFilter& filter : m_Opaque)
        if (filter.transformsToLdr != 0)
            secondHdr = false;
    // Overwrites both pointers, so earlier temporaries must be released before this runs. Either
    // may be null when no pool or device exists.
    m_First = MakeTemporary(true, hdr, antiAliasing);
    m_Second = MakeTemporary(false, secondHdr, antiAliasing);
}

void ImageFilters::ReleaseTemporaries()
{
    ReleaseToPool(m_First);
    ReleaseToPool(m_Second);
}

bool BlitPassRange(const Material& material, int pass, int& firstPass, int& passCount)
{
    const int count = material.PassCount();
    if (pass == -1)
    {
        // A material without passes gives a count of 0 and still answers true.
        firstPass = 0;
        passCount = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        OLVEX_ERROR("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                    material.GetObjectName(), count);
        return false;
    }
    // With three passes, pass 2 gives the range (2, 1), while pass 3 is refused and leaves both
    // outputs untouched.
    firstPass = pass;
    passCount = 1;
    return true;
}
