#pragma once
// The controller asset as the controller playable reads it: its constant blob, the clips and
// state-machine behaviours it lists (instance ids), the behaviour lookup by (state or machine id,
// layer), its clip override pairs and the clip binding set its bindings lead to. Only what the
// playable needs is here; the asset's loading and its own bindings belong with the Animator.
//
// Owns: the lists; the constant and the binding set are the owner's. Threads: main thread; the
// constant is read-only and may be read by the animator's evaluation on a worker.

#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Services/Containers/DynamicArray.h"

#include <algorithm>
#include <cstdint>

class RuntimeAnimatorController
{
public:
    // One sorted entry of the behaviour lookup: the behaviours of (id, layer) are
    // BehaviourIndices()[first .. first + count).
    struct BehaviourRange
    {
        uint32_t id;
        int32_t layer;
        uint32_t first;
        uint32_t count;
    };

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

    const movanto::ControllerConstant* GetConstant() const { return m_Constant; }
    void SetConstant(const movanto::ControllerConstant* constant) { m_Constant = constant; }

    const dynamic_array<int32_t>& GetClips() const { return m_Clips; }
    dynamic_array<int32_t>& Clips() { return m_Clips; }
    const dynamic_array<int32_t>& GetBehaviours() const { return m_Behaviours; }
    dynamic_array<int32_t>& Behaviours() { return m_Behaviours; }

    // Kept sorted by id, then layer.
    void AddBehaviourRange(uint32_t id, int32_t layer, const int32_t* indices, uint32_t count)
    {
        const BehaviourRange range{id, layer, static_cast<uint32_t>(m_BehaviourIndices.size()), count};
        for (uint32_t i = 0; i < count; ++i)
            m_BehaviourIndices.push_back(indices[i]);
        m_Ranges.push_back(range);
        std::sort(m_Ranges.begin(), m_Ranges.end(), Before);
    }
    bool GetBehaviourLookup(uint32_t id, int32_t layer, const int32_t** indices, uint32_t* count) const
    {
        const BehaviourRange key{id, layer, 0, 0};
        auto at = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), key, Before);
        if (at == m_Ranges.end() || at->id != id || at->layer != layer)
            return false;
        *indices = m_BehaviourIndices.data() + at->first;
        *count = at->count;
        return true;
    }

    const dynamic_array<movanto::ClipOverridePair>& GetClipOverrides() const { return m_ClipOverrides; }
    dynamic_array<movanto::ClipOverridePair>& ClipOverrides() { return m_ClipOverrides; }

    // The animator's clip binding set, with the curve-binding map of the controller's values.
    const movanto::ClipBindingSet* GetBindings() const { return m_Bindings; }
    void SetBindings(const movanto::ClipBindingSet* bindings) { m_Bindings = bindings; }

private:
    static bool Before(const BehaviourRange& a, const BehaviourRange& b)
    {
        return a.id != b.id ? a.id < b.id : a.layer < b.layer;
    }

    int32_t m_InstanceID = 0;
    const movanto::ControllerConstant* m_Constant = nullptr;
    const movanto::ClipBindingSet* m_Bindings = nullptr;
    dynamic_array<int32_t> m_Clips{kMemAnimation};
    dynamic_array<int32_t> m_Behaviours{kMemAnimation};
    dynamic_array<BehaviourRange> m_Ranges{kMemAnimation};
    dynamic_array<int32_t> m_BehaviourIndices{kMemAnimation};
    dynamic_array<movanto::ClipOverridePair> m_ClipOverrides{kMemAnimation};
};
