#pragma once
// The animation bindings that make renderers animatable (custom binding types 21 and 22 of class
// 25): RendererAnimationBinding swaps the material of a slot ("m_Materials.Array.data[N]", object
// reference curves); RendererMaterialAnimationBinding animates shader property values
// ("material._Name" or "material._Name.c" with c one of r g b a x y z w, float curves), written
// into the renderer's own property block, never into the materials.
//
// Key attribute of the material binding: bits 0-27 the property name's 28-bit hash (in a bound
// slot: its property index), 28-29 the component, 30-31 the kind (0 vector component, 1 colour
// component, 2 whole float, 3 nothing). The slot binding's attribute is the slot index.
//
// Threads: main thread, inside the animation system's binding and sampling passes.
// Failures: an unrecognised path is refused (the curve stays unbound); a slot outside the
// material list reads 0 and ignores writes; a write of another shape than the block stores under
// the name is refused by the block with its message.

#include "Runtime/Startup/AnimationBindingInterface.h"

#include <cstdint>

constexpr int kRendererSlotBindingType = 21;
constexpr int kRendererMaterialBindingType = 22;

class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValueSlot&) override { return 0.0f; }
    void SetFloatValue(const BoundValueSlot&, float) override {}
    void SetObjectValue(const BoundValueSlot& slot, int32_t instanceID) override;
    int32_t GetObjectValue(const BoundValueSlot& slot) override;
    bool ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key) override;
    int32_t BindValue(Object& target, const CurveBindingKey& key, void*& head) override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundValueSlot& slot) override;
    void SetFloatValue(const BoundValueSlot& slot, float value) override;
    void SetObjectValue(const BoundValueSlot&, int32_t) override {}
    int32_t GetObjectValue(const BoundValueSlot&) override { return 0; }
    bool ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key) override;
    int32_t BindValue(Object& target, const CurveBindingKey& key, void*& head) override;
};

// The process's two bindings.
RendererAnimationBinding& RendererSlotBinding();
RendererMaterialAnimationBinding& RendererMaterialBinding();
// Registers both with the animation module when there is one (the renderer class's
// post-initialise).
void RegisterRendererAnimationBindings();
