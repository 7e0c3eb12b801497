#pragma once
// The rendering area's class registrations: the settings managers, cameras, textures and shaders.

#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishRenderingClasses();
// Brings the engine's own textures up when the engine graphics start and forgets them when they
// stop (PublishRenderingClasses installs it).
void InstallRenderingResourceServices();
