#include "Runtime/Rendering/RenderingClasses.h"

void PublishRenderingClasses()
{
    PublishClassCallbacks(kClassID_GraphicsSettings, &ProduceObject<GraphicsSettings>, sizeof(GraphicsSettings),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_QualitySettings, &ProduceObject<QualitySettings>, sizeof(QualitySettings),
                          nullptr, nullptr, nullptr);
}
