#pragma once
// Joins cameras, render textures and the graphics settings' materials: each asks the other through
// a small hook set so either can be tested alone (CameraTargetHooks in Camera.h, RenderTargetHooks
// in RenderTexture.h, BuiltinMaterialHooks in GraphicsSettings.h). This fills them with the real
// answers; PublishRenderingClasses calls it.
//
// Threads: main thread. Failures: none (a missing texture, camera or screen answers false).

void InstallRenderTargetLinks();
