#pragma once
// The rendering area's global settings managers. Their fields arrive with the renderer; until
// then they keep their base's stored form, so that start-up can preload their slots.

#include "Runtime/Objects/GameManager.h"

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_GraphicsSettings;
    GraphicsSettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GraphicsSettings"; }
};

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_QualitySettings;
    QualitySettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "QualitySettings"; }
};

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishRenderingClasses();
