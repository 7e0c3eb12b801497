#pragma once
// Marks a point from which authoring tools take a snapshot of the UI with the camera settings it
// stores. At run time it only holds them and tags its object with the marker tag at `Start`
// (an object that already carries it is left as it is).
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UISnapshotMarker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISnapshotMarker, OlvexEngine::ScriptBehaviour)
public:
    bool isOrthographic;
    float nearClip;
    float farClip;
    int32_t fieldOfView;
    float orthoSize;

    void ctor();
    void Start();
};
