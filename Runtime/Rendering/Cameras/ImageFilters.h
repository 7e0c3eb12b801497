#pragma once
// Image filters: the post-processing callbacks of a camera ("OnRenderImage" receivers). Each list
// keeps its filters in the order of their receivers among the components of their game objects,
// so a filter on an earlier component runs first; equal positions keep the order they were added.
// Prepare makes the temporaries the camera renders into while filters are active; Run calls one
// list's filters in order, each writing into the next one's source, the last into the run's
// destination. Also the blit: a quad over the destination drawn with one or every pass of a
// material, the source bound as "_MainTex"; BlitCopy draws with "Hidden/BlitCopy".
//
// Threads: main thread only. Receivers are held by instance id: a filter callback may destroy any
// object, so each receiver is resolved again before it is called.
// Failures: without render textures, Prepare logs "can't use image filters (npot-RT are not
// supported or RT are disabled completely)" once per process and leaves the temporaries alone,
// and Run does nothing. A filter whose destination cannot be created is not called. Without the
// copy shader BlitCopy logs "Unable to use Blit. Shader is not yet initialized!" and does nothing.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/DynamicArray.h"

class Material;
class RenderTexture;
class Texture;
struct RenderSurfaceBase;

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

    bool Empty() const { return m_Opaque.empty() && m_Final.empty(); }

    void Prepare(bool needTexture, bool hdr, int antiAliasing);
    // Runs the opaque-stage or the final list into `destination` (null: the back buffer).
    // copiedFromBackBuffer: the camera drew into the back buffer and its image was copied into
    // the stage's source. The final stage returns both temporaries to the pool.
    void Run(RenderTexture* destination, bool needTexture, bool opaqueStage, bool copiedFromBackBuffer, bool hdr);
    RenderTexture* FirstTemporary() const { return m_First; }
    RenderTexture* SecondTemporary() const { return m_Second; }
    // The third intermediate texture: what the last run wrote into, or the target that was active
    // when nothing ran.
    RenderTexture* GetThirdTexture() const { return m_Result; }
    // The first temporary when there is no opaque-stage filter, or when bit 0 of targetFlags is
    // clear and either no final filter follows or bit 0 of finalPass is set; else the second.
    RenderTexture* SelectTexture(int targetFlags, int finalPass) const;
    // Where the final stage reads the camera's image from.
    RenderTexture* SourceTexture(bool needTexture, bool copiedFromBackBuffer) const;
    // Returns both temporaries to the pool.
    void ReleaseTemporaries();

private:
    static RenderTexture* MakeTemporary(bool withDepth, bool hdr, int antiAliasing);
    // Replaces a temporary by a low-dynamic-range one, in whichever field held it.
    void SwitchToLdr(RenderTexture*& texture);
    // Back to the pool; whichever field held it and the caller's pointer are cleared.
    void ReleaseTemporary(RenderTexture*& texture);
    // A texture a run made for itself goes back to the pool.
    void ReleaseLeftover(RenderTexture* texture, RenderTexture* destination);

    dynamic_array<ImageFilter> m_Opaque;
    dynamic_array<ImageFilter> m_Final;
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    RenderTexture* m_Result = nullptr;
};

// Which passes of the material a blit draws: pass -1 all of them, else that one. A pass outside
// the material's passes logs "Invalid pass number (<pass>) for Graphics.Blit. Material=<name>,
// npasses=<count>" and answers false (nothing is drawn).
bool BlitPassRange(const Material& material, int pass, int& firstPass, int& passCount);

// Draws a quad over `destination` with pass `pass` of the material (-1: every pass in order),
// `source` bound as "_MainTex" for the call. The destination is bound first when asked, or when
// the active target is multisampled; otherwise it is taken to be bound already. face -1: none.
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool bindDestination, int face);
// A copy with the "Hidden/BlitCopy" material; without a source, the current camera's pixels of
// the current target are copied into the destination instead.
void BlitCopy(Texture* source, RenderTexture* destination);
// The copy material, made once from "Hidden/BlitCopy" (hide flags 61); null without the shader.
Material* BlitCopyMaterial();
// Destroys the copy material (shutdown and tests).
void ReleaseBlitCopyMaterial();
// The surfaces a blit into `texture` binds: while a filter runs into its destination, the colour
// of that destination with the depth of the filter's source (same size), so scene depth stays;
// the texture's own otherwise, the device's default ones for null. False when the texture cannot
// be created.
bool ResolveBlitTargetSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth);
