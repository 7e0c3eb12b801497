#pragma once
// SendMouseEvents: once per frame the engine asks it which object lies under the mouse pointer,
// per camera, and it sends the mouse messages (OnMouseDown, OnMouseDrag, OnMouseUpAsButton,
// OnMouseUp, OnMouseEnter, OnMouseOver, OnMouseExit) to that object. Three hit slots are kept
// across frames: the element of a camera's GUI layer, the object hit by the camera's 3D physics
// ray and the one hit by its 2D physics ray; later cameras in the engine's list win a slot, and a
// miss empties it only when that camera clears the colour behind it.
// `InstallMouseEventsStep` puts the per-frame call into the player loop (the engine calls
// DoSendMouseEvents by name, with 1: cameras drawing into textures are skipped).
// Threads: main thread. Failures: managed exceptions propagate to the engine's invocation; a
// receiver's own failure is logged by message delivery and the others still run.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine
{
class Camera;
class GameObject;

class SendMouseEvents : public rt::Object
{
    OLX_CLASS(SendMouseEvents, rt::Object)
public:
    // A target and the camera that found it; both null is the empty hit.
    struct MouseHit
    {
        OLX_VALUE_TYPE(MouseHit)
        GameObject* target;
        Camera* camera;

        // Both present by engine-object truth (destroyed objects count as missing).
        bool IsPresent() const;
        static bool Matches(const MouseHit& a, const MouseHit& b);
        void SendMessage(const char* name) const;
    };

    static inline bool mouseConsumed = false;
    static inline rt::Ref<rt::Array<MouseHit>> previousHits;
    static inline rt::Ref<rt::Array<MouseHit>> pressedHits;
    static inline rt::Ref<rt::Array<MouseHit>> currentHits;
    static inline rt::Ref<rt::Array<rt::Ref<Camera>>> cameraBuffer;

    static void DoSendMouseEvents(int32_t skipTextureCameras);
    // The immediate-mode GUI used the mouse this pass: the next frame finds no hits.
    static void SetMouseMoved();
    // Back to the start state (a new process), for tests and restarts.
    static void ResetState();

private:
    static void EnsureState();
    static void DispatchHitEvents(int32_t slot, MouseHit hit);
};
} // namespace OlvexEngine

// Fills the player loop's mouse-events step with the call by name of DoSendMouseEvents(1).
void InstallMouseEventsStep();
