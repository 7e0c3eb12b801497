#pragma once
// Image filters: the post-processing callbacks of a camera ("OnRenderImage" receivers). Each list
// keeps its filters in the order of their receivers among the components of their game objects,
// so a filter on an earlier component runs first; equal positions keep the order they were added.
// Prepare makes the temporaries the camera renders into while filters are active.
// Also the blit's pass selection, which every blit shares.
//
// Threads: main thread only. Receivers are held by instance id: a filter callback may destroy any
// object, so each receiver is resolved again before it is called.
// Failures: without render textures, Prepare logs "can't use image filters (npot-RT are not
// supported or RT are disabled completely)" once per process and leaves the temporaries alone.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Services/Containers/DynamicArray.h"

class Material;
class RenderTexture;

typedef void (*ImageFilterCallback)(Object* receiver, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    InstanceID receiver;
    ImageFilterCallback callback;
    uint8_t transformsToLdr;
    uint8_t opaqueStage;
};

// The receiver's index among its game object's components; -1 without a game object.
int ImageFilterReceiverPosition(InstanceID receiver);

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into the list its opaque-stage flag chooses, after the last filter not placed after it.
    void Add(const ImageFilter& filter);
    // Every filter with this receiver and callback, from both lists.
    void Remove(InstanceID receiver, ImageFilterCallback callback);
    const dynamic_array<ImageFilter>& OpaqueStage() const { return m_Opaque; }
    const dynamic_array<ImageFilter>& FinalStage() const { return m_Final; }

    void Prepare(bool needTexture, bool hdr, int antiAliasing);
    RenderTexture* FirstTemporary() const { return m_First; }
    RenderTexture* SecondTemporary() const { return m_Second; }
    // Returns both temporaries to the pool.
    void ReleaseTemporaries();

private:
    static RenderTexture* MakeTemporary(bool withDepth, bool hdr, int antiAliasing);

    dynamic_array<ImageFilter> m_Opaque;
    dynamic_array<ImageFilter> m_Final;
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
};

// Which passes of the material a blit draws: pass -1 all of them, else that one. A pass outside
// the material's passes logs "Invalid pass number (<pass>) for Graphics.Blit. Material=<name>,
// npasses=<count>" and answers false (nothing is drawn).
bool BlitPassRange(const Material& material, int pass, int& firstPass, int& passCount);
