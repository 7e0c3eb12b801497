#include "Runtime/Device/GfxDevice.h"

namespace
{
GfxDevice* gCurrentDevice = nullptr;
}

GfxDevice* CurrentGfxDevice()
{
    return gCurrentDevice;
}

void SetCurrentGfxDevice(GfxDevice* device)
{
    gCurrentDevice = device;
}

MatrixStateSaver::MatrixStateSaver(GfxDevice* device)
    : m_Device(device), m_View(device->GetViewMatrix()), m_World(device->GetWorldMatrix()),
      m_Projection(device->GetProjectionMatrix())
{
}

MatrixStateSaver::~MatrixStateSaver()
{
    m_Device->SetViewMatrix(m_View);
    m_Device->SetWorldMatrix(m_World);
    m_Device->SetProjectionMatrix(m_Projection);
}

void PixelOffsetMatrix(int /*flags*/, GfxDevice* device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.MakeIdentity();
    device->SetViewMatrix(identity);
}
