#pragma once
// Screen-space GUI elements and the camera component that draws them. A GUIElement that is
// enabled and active queues itself for the process-wide element set; a camera whose game object
// has an enabled GUILayer applies the queue, then draws the elements on layers it sees, smallest
// local z first, in its pixel rectangle. The same layer answers which element lies under a
// screen point (largest z wins; layer 2 is never hit).
//
// Threads: main thread only; the element set has no lock. Elements are kept by instance id and
// resolved at each use, so a destroyed element is skipped, never touched.

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Services/Math/Vector.h"

class Camera;

class GUIElement : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_GUIElement;
    GUIElement(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GUIElement"; }

    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for a camera whose pixel rectangle is given.
    virtual void RenderGUIElement(const Rectf& cameraPixelRect) = 0;
    // The screen pixels the element covers.
    virtual Rectf GetScreenRect(const Rectf& cameraPixelRect) = 0;
    // Left and bottom edges are inside, right and top edges are not.
    bool ContainsPoint(Vector2f point, const Rectf& cameraPixelRect);
};

class GUILayer : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_GUILayer;
    GUILayer(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GUILayer"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }
    // A layer is not registered anywhere: its camera asks for it.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the elements for the layer's camera. Without a camera beside it, nothing.
    void RenderGUILayer();
    // The topmost element under a screen point, or null (also without a camera beside it).
    GUIElement* HitTest(Vector2f screenPosition);
};

// The camera render's GUI step: draws the camera's GUI layer when its game object has an enabled
// one. The camera render loop calls it after the camera's scene.
void RenderGUILayerOfCamera(Camera& camera);

// How many elements the set holds after the queue was last applied (tests and diagnostics).
int GUIElementCount();
// Empties the set and the queue (shutdown of the GUI layer class).
void ClearGUIElements();

void PublishGUILayerClasses();
