#pragma once
// The rendering area's class registrations: the settings managers, cameras, textures and shaders.

#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/QualitySettings.h"

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishRenderingClasses();
