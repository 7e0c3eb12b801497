#pragma once
// Module interfaces: the process-wide slots through which the rest of the engine reaches the
// optional engine modules (audio, physics, 2D physics, animation, global illumination,
// immediate-mode GUI, text rendering, ray casts), and the few process-wide helpers of the same
// stretch: the global random state, the colour-space query and the segment/box helpers of the
// batched ray casts.
//
// Owns: nothing; a slot points at the module object its create callback made. The module's
// destroy callback deletes it and stores null.
// Threads: slots are written during start-up and shutdown on the main thread and read without
// locks. A caller fetches the slot every time and treats null as "module absent".

#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Ray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

// The interfaces carry only what the engine outside the module calls; each module's area
// derives its object from them.
class Object;
class WWW;

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void UpdateRenderedFrame() {}
    virtual void SetPause(bool paused) { (void)paused; }
    virtual void StopAll() {}
    // A new runtime audio clip fed by the download (streamed while it arrives, or once it is
    // complete; audioType 0 takes the type from the URL's extension); null when the clip cannot be
    // made (the reason is logged).
    virtual Object* CreateAudioClipFromWWW(WWW& request, bool stream, bool keepCompressed, int audioType)
    {
        (void)request, (void)stream, (void)keepCompressed, (void)audioType;
        return nullptr;
    }
};

class GameObject;

// A rigid body's pose and motion, as state synchronisation sends it.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

class Matrix4x4f;

// What subsystems that must not depend on physics reach of it: rigid-body state for the peer
// networking, velocities for audio, the managed collision argument for the scripting bridge,
// collision meshes for meshes, the cloth step for skinned renderers. The operations keep this
// order; each answers its "nothing" value (false, zero, null) when the physics module cannot.
// Kit objects cross as opaque pointers: triangle meshes, convex meshes and height fields.
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // 1. Sets position, rotation, velocity and angular velocity, in this order; false when the
    // object is no rigid body.
    virtual bool SetRigidbodyState(Object& body, const RigidbodyState& state)
    {
        (void)body;
        (void)state;
        return false;
    }
    // 2. The body's global pose and velocities; false when the object is no rigid body with a kit
    // actor.
    virtual bool GetRigidbodyState(Object& body, RigidbodyState& state) const
    {
        (void)body;
        (void)state;
        return false;
    }
    // 3. The body actor's linear velocity; zero without one.
    virtual Vector3f GetRigidbodyVelocity(Object& body) const
    {
        (void)body;
        return Vector3f();
    }
    // 4. The physics manager's gravity.
    virtual Vector3f GetGravity() const { return Vector3f(); }
    // 5. A capsule collider's height (no capsule collider class exists here: false).
    virtual bool SetCapsuleHeight(Object& capsuleCollider, float height)
    {
        (void)capsuleCollider;
        (void)height;
        return false;
    }
    // 6. The managed Collision of a collision record, as its receiver (the record's flipped side)
    // sees the other object.
    virtual void* CollisionToManaged(const void* collisionRecord)
    {
        (void)collisionRecord;
        return nullptr;
    }
    // 7. The instance id of a collider's physic material reference (0 for none).
    virtual int GetColliderMaterialID(Object& collider) const
    {
        (void)collider;
        return 0;
    }
    // 8. The instance id of a mesh collider's mesh (no mesh collider class exists here: 0).
    virtual int GetMeshColliderMeshID(Object& object) const
    {
        (void)object;
        return 0;
    }
    // 9. A kit convex mesh (convex) or triangle mesh cooked from a mesh, the matrix applied when
    // flags is non-zero (flag 4 flips normals); null when the mesh gives no collision data.
    virtual void* CreateKitMeshFromMesh(Object& mesh, bool convex, const Matrix4x4f& matrix, int flags)
    {
        (void)mesh;
        (void)convex;
        (void)matrix;
        (void)flags;
        return nullptr;
    }
    // 10. The cooked bytes of a mesh with the given first cooking parameter; empty on failure.
    virtual bool CookMeshToBytes(Object& mesh, bool convex, int cookingParameter, dynamic_array<uint8_t>& bytes)
    {
        (void)mesh;
        (void)convex;
        (void)cookingParameter;
        bytes.clear();
        return false;
    }
    // 11. A cloth's step from its skinned renderer: the skinned positions and normals (normals may
    // be null), the output buffers at the stride; with finish, the simulated vertices are written.
    virtual void UpdateCloth(Object& cloth, const Vector3f* skinnedPositions, const Vector3f* skinnedNormals,
                             void* outputPositions, void* outputNormals, int stride, bool finish)
    {
        (void)cloth;
        (void)skinnedPositions;
        (void)skinnedNormals;
        (void)outputPositions;
        (void)outputNormals;
        (void)stride;
        (void)finish;
    }
    // 12. Releases a kit height field made by CreateHeightField (null: nothing).
    virtual void ReleaseKitObject(void* kitObject) { (void)kitObject; }
    // 13. A kit height field of rows x columns 32-bit samples at the stride; null on failure.
    virtual void* CreateHeightField(int rows, int columns, const void* samples, int sampleStride)
    {
        (void)rows;
        (void)columns;
        (void)samples;
        (void)sampleStride;
        return nullptr;
    }
    // 14, 15. Release a kit triangle / convex mesh (null: nothing).
    virtual void ReleaseTriangleMesh(void* mesh) { (void)mesh; }
    virtual void ReleaseConvexMesh(void* mesh) { (void)mesh; }
    // 16. A kit convex mesh (convex) or triangle mesh from cooked bytes; null for bad bytes.
    virtual void* CreateKitMeshFromBytes(bool convex, const void* bytes, int size)
    {
        (void)convex;
        (void)bytes;
        (void)size;
        return nullptr;
    }
    // 17. Frees a block of the global heap (null: nothing).
    virtual void FreeBuffer(void* block) { (void)block; }
    // A cloth's simulated particles' world box; false when the cloth has none (no kit cloth).
    virtual bool GetClothBounds(Object& cloth, AABB& worldBounds) const
    {
        (void)cloth;
        (void)worldBounds;
        return false;
    }
    // The velocity at a world point of the rigid body on `gameObject`; false when it has none.
    virtual bool GetRigidbodyPointVelocity(const GameObject& gameObject, const Vector3f& worldPoint, Vector3f& velocity) const
    {
        (void)gameObject;
        (void)worldPoint;
        (void)velocity;
        return false;
    }
};

class Collider2D;

// One hit of a 2D query: the centroid is the start point for colliders that contain the start and
// the hit point otherwise; distance from the start, fraction along the segment.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One step of the 2D world in a fixed step, then its messages.
    virtual void FixedUpdate() {}
    // Once per frame after the fixed steps: interpolated bodies move their transforms.
    virtual void DynamicUpdate() {}
    // The managed collision argument of a 2D collision message (the record the message carries).
    virtual void* CreateCollision2D(const void* contactRecord)
    {
        (void)contactRecord;
        return nullptr;
    }
    // The first 2D collider a 3D ray meets within distance; false when none.
    virtual bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance)
    {
        (void)ray;
        (void)layerMask;
        (void)hit;
        (void)distance;
        return false;
    }
    // The game object of the hit collider's body, else of the collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit)
    {
        (void)hit;
        return nullptr;
    }
};

class AnimatorServices;
class IAnimationBinding;
struct JobGroupHandle;

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // The legacy animation pass: the player loop calls it inside every fixed step (components that
    // animate physics) and once per frame after the scripts' Update (the others).
    virtual void UpdateLegacyAnimations() {}
    // Runs before the module object is freed.
    virtual void Cleanup() {}
    // For the skinned-mesh renderer: the avatar skeleton node of each bone hash into outIndices;
    // false when the animator keeps its transforms, has no avatar, or a hash is not in the
    // skeleton (reported; the later indices are left unwritten).
    virtual bool MapBonesToSkeleton(AnimatorServices& animator, const int32_t* boneHashes, int count, uint16_t* outIndices)
    {
        (void)animator;
        (void)boneHashes;
        (void)count;
        (void)outIndices;
        return false;
    }
    // Stores a handler of custom-bound values under its index and records (class id, index).
    virtual void RegisterBinding(int classID, int bindingIndex, IAnimationBinding* binding)
    {
        (void)classID;
        (void)bindingIndex;
        (void)binding;
    }
    // The animator's job fence: a caller makes its job depend on it, then stores its own job
    // there, so later readers of the animator wait for that job too.
    virtual JobGroupHandle* GetJobFence(AnimatorServices& animator)
    {
        (void)animator;
        return nullptr;
    }
};

class Renderer;
struct ColorRGBA;

// The real-time GI runtime as the lightmap settings and the renderers reach it.
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // A scene's objects are in: its GI systems can be set up.
    virtual void SceneLoaded(int sceneHandle) { (void)sceneHandle; }
    // Loads the GI data of a path; an empty path reloads what the remaining scenes hold.
    virtual void LoadGIData(const char* path) { (void)path; }
    // An animated emission colour of a renderer with a real-time lightmap (gamma space, as the
    // renderer's property block reads it back); false when the runtime has no system for it.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color)
    {
        (void)renderer;
        (void)color;
        return false;
    }
};

struct ObjectGUIState;
struct BehaviourListNode;
struct ScriptMethod;

// The immediate-mode GUI as the scripting bridge reaches it.
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // Runs one behaviour's OnGUI with the given layout type (0 none, 1 layout, 2 full screen) and
    // skin mode; true when the event came back used.
    virtual bool DoGUI(ObjectGUIState& state, int layoutType, int skinMode, const ScriptMethod& onGUIMethod,
                       int methodFlag, int instanceID) = 0;
    // Links a behaviour's list node at the end of the registered list (unlinking it first).
    virtual void AddGUIObject(BehaviourListNode& node) = 0;
    // A behaviour's control-id state, made on its first OnGUI call and freed with the behaviour.
    virtual ObjectGUIState* NewObjectGUIState() = 0;
    virtual void DeleteObjectGUIState(ObjectGUIState* state) = 0;
};

class Collider;
class GameObject;
struct SegmentRecord;

// One ray hit: face index -1 except for triangle meshes; the collider of the hit shape.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex;
    float distance;
    float uv[2];
    Collider* collider;
};

// The nearest hit of one segment of a batch: its index, the point and normal, the collider's
// instance id and that of the collider's body (or of the collider when it has none).
struct SegmentHit
{
    int32_t index;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// Ray casts into the 3D physics scene for code that must not depend on physics. Without the
// physics module every query finds nothing.
class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = default;
    // Writes the nearest hit of each segment that has one; answers how many were written.
    virtual int BatchIntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* out, int layerMask,
                                       bool staticOnly, int triggerMode) = 0;
    virtual bool Raycast(const Ray& ray, int layerMask, int triggerMode, RaycastHit& out, float maxDistance) = 0;
    // Appends every hit to out.
    virtual void RaycastAll(const Ray& ray, int layerMask, int triggerMode, dynamic_array<RaycastHit>& out,
                            float maxDistance) = 0;
    // The game object of the hit collider's body, else of the collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};

class Object;

// How the peer networking reads and writes the states of an Animation component: 12-byte records
// {enabled byte, 3 padding bytes, weight float, time float}.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int GetStateCount(Object& animation) = 0;
    virtual void ReadStates(Object& animation, void* records, int count) = 0;
    virtual void WriteStates(Object& animation, const void* records, int count) = 0;
};

struct TextMeshCacheEntry;
struct TextRect;
struct PackedColor32;
namespace TextRenderingPrivate
{
class Font;
}

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // The cached mesh of a text (a null font is the built-in one); null without any font.
    virtual TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int length, TextRenderingPrivate::Font* font,
                                            int anchor, int alignment, bool richText, bool pixelCorrect,
                                            const PackedColor32& color, int fontSize, float widthLimit,
                                            float tabSize, float lineSpacing, float sizeScale, int fontStyle) = 0;
    virtual Vector2f GetCursorPosition(const TextMeshCacheEntry& entry, const TextRect& rect, int index) = 0;
    virtual int GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const TextRect& rect, Vector2f point) = 0;
    virtual void FlushTextMeshCache() = 0;
    virtual int GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const uint16_t* text, int length,
                                         int fontSize, int fontStyle, float width) = 0;
    // Engine shutdown drops the font caches before the objects go.
    virtual void DropFontCaches() { FlushTextMeshCache(); }
};
} // namespace TextRendering

IAnimationStateNetworkProvider* AnimationStateNetworkInterface();
void SetAnimationStateNetworkInterface(IAnimationStateNetworkProvider* module);
IAnimation* AnimationInterface();
void SetAnimationInterface(IAnimation* module);
IEnlighten* EnlightenInterface();
void SetEnlightenInterface(IEnlighten* module);
IIMGUI* IMGUIInterface();
void SetIMGUIInterface(IIMGUI* module);
IPhysics2D* Physics2DInterface();
void SetPhysics2DInterface(IPhysics2D* module);
IPhysics* PhysicsInterface();
void SetPhysicsInterface(IPhysics* module);
TextRendering::ITextRendering* TextRenderingInterface();
void SetTextRenderingInterface(TextRendering::ITextRendering* module);
IRaycast* RaycastInterface();
void SetRaycastInterface(IRaycast* module);
IAudio* AudioInterface();
void SetAudioInterface(IAudio* module);

// Slots that no module of this system fills: their readers skip the optional work.
void* UnsetModuleInterfaceA();
void* UnsetModuleInterfaceB();
void* UnsetModuleInterfaceC();
void* UnsetModuleInterfaceD();
void* UnsetModuleInterfaceE();
void* UnsetModuleInterfaceF();

// The global random state, stepped with xorshift128 by the managed random functions.
struct RandomState
{
    uint32_t x, y, z, w;
};
RandomState& RandomStateInstance();
// Seeds the state from a 32-bit time value: x = t, then each word = previous x 1812433253 + 1.
void SeedRandomState(RandomState& state, uint32_t seed);
// What runs once when the process loads: seeds from the calendar time in seconds.
void SeedRandomStateFromTime();
// One xorshift128 step; returns the new w.
uint32_t StepRandomState(RandomState& state);

// -1 while no player settings exist, else their colour space (0 gamma, 1 linear). The player
// settings install the source when they load.
typedef int (*ColorSpaceSource)();
void SetColorSpaceSource(ColorSpaceSource source);
int CurrentColorSpace();

// {index, start x y z, end x y z}.
struct SegmentRecord
{
    int32_t index;
    float start[3];
    float end[3];
};
// {min x y z, max x y z}.
struct SegmentBounds
{
    float min[3];
    float max[3];
};
// {centre x y z, half-size x y z}.
struct CentredBox
{
    float centre[3];
    float halfSize[3];
};
// The box around both end points of every segment; for none, min +inf and max -inf.
SegmentBounds SegmentListBounds(const SegmentRecord* segments, int count);
// True at the first box the segment's box overlaps (touching counts).
bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const CentredBox* boxes, int count);
