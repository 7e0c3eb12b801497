#pragma once
// For conversion tests of the shipped shaders: a program builder that keeps the text of every
// program the conversion builds, the engine's and the toolkit's shaders in one list, and what one
// conversion left.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string>& CapturedProgramTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

inline GpuProgram* CaptureProgramText(const char* text, GpuProgramCreationRecord&)
{
    struct Program : GpuProgram
    {
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    CapturedProgramTexts().emplace_back(text);
    return new Program();
}

inline std::vector<const ShippedShader*> BuiltinAndToolkitShaders()
{
    std::vector<const ShippedShader*> all;
    for (const ShippedShader& shader : BuiltinShaders())
        all.push_back(&shader);
    for (const ShippedShader& shader : UIShaders())
        all.push_back(&shader);
    return all;
}

struct ShippedConversion
{
    Tintlore::RuntimeShader* shader = nullptr;
    Tintlore::ParserShader* parsed = nullptr;
    std::string console;
    std::string messages;
    std::string declaredName;
    ~ShippedConversion()
    {
        delete shader;
        if (parsed != nullptr)
            Tintlore::DestroyParserShader(parsed);
    }
};

// The shader language and property names started, and both program builders keeping the texts.
class ShippedShaderConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        SetGlslProgramBuilder(&CaptureProgramText);
        SetMetalProgramBuilder(&CaptureProgramText);
        CapturedProgramTexts().clear();
    }
    void TearDown() override
    {
        SetCurrentGfxDevice(nullptr);
        SetGlslProgramBuilder(nullptr);
        SetMetalProgramBuilder(nullptr);
        ResetGraphicsCaps();
        FastPropertyName::StaticCleanup();
        CleanupShaderLanguage(nullptr);
        CapturedProgramTexts().clear();
    }
};
