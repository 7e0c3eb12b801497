#pragma once
// A shader environment for material tests: the shader language, property names, a recording
// device with a program builder, the error shader, and shaders made from text.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A one-pass shader of the given name with the given Properties body and subshader text.
std::string MaterialTestShaderText(const std::string& name, const std::string& properties,
                                   const std::string& subShaderExtra = "", const std::string& passExtra = "");

class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Shader* MakeShader(const std::string& text);
    Material* MakeMaterial(Shader* shader);
    // The value the material's sheet holds for a vector property (the drawn value).
    std::vector<float> SheetVector(const Material& material, const char* name) const;
    float SheetFloat(const Material& material, const char* name) const;
    int CountCalls(const char* name) const;
    static int32_t Name(const char* text) { return FastPropertyName::IndexOf(text); }

    RecordingGfxDevice m_Device{kGfxRendererOpenGLES20, true};
    Shader* m_Error = nullptr;
    std::vector<Shader*> m_Shaders;
    std::vector<Material*> m_Materials;
};
