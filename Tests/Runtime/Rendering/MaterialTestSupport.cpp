/*
 * Stands up and takes down the shader surroundings a material test needs, with a stub program
 * builder in place of real GLSL compiling. SetUp installs process-wide hooks that point at the
 * fixture's device, so TearDown has to undo them before the fixture goes. Shaders and materials
 * made through the helpers are recorded in lists and destroyed there, and the remaining helpers
 * read back property values and recorded device calls.
 */
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <cstring>

namespace
{
// A program text naming "caster" reads "_CasterTint", found by the device as a GLSL program's
// uniforms are.
GpuProgram* BuildProgram(const char* text, GpuProgramCreationRecord& record)
{
    struct Program : GpuProgram
    {
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    // Only a program whose text contains the word gets the parameter; the others leave the record
    // as it came in.
    if (std::strstr(text, "caster") != nullptr)
        record.MakeParameters()->AddVectorParam("_CasterTint", 0, 0, 4, -1, record.usedNames);
    return new Program();
}
} // namespace

std::string MaterialTestShaderText(const std::string& name, const std::string& properties,
                                   const std::string& subShaderExtra, const std::string& passExtra)
{
    return "Shader \"" + name + "\" { Properties { " + properties + " } SubShader { " + subShaderExtra + " Pass { " +
           passExtra +
           " Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
           " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }";
}

void MaterialTest::SetUp()
{
    InitializeShaderLanguage(nullptr);
    FastPropertyName::StaticInitialize();
    SetCurrentGfxDevice(&m_Device);
    SetGlslProgramBuilder(&BuildProgram);
    GetGraphicsCaps().gles.apiLevel = 1;
    // The error shader is parsed last because parsing needs the language, the property names, the
    // device and the builder set above.
    m_Error = MakeShader(MaterialTestShaderText("Hidden/InternalErrorShader", "", "Tags { \"Queue\" = \"Overlay\" }"));
    Shader::SetDefault(m_Error);
}

void MaterialTest::TearDown()
{
    // Materials go before the shaders they were created with.
    for (Material* material : m_Materials)
        DestroyObjectNow(material);
    Shader::ClearQueuedFixups();
    // MakeShader put m_Error in this list too. It is skipped here so that it is destroyed once,
    // below, after its role as default has been released.
    for (Shader* shader : m_Shaders)
        if (shader != m_Error)
            DestroyObjectNow(shader);
    Shader::ReleaseDefaultRuntimeShader();
    DestroyObjectNow(m_Error);
    SetColorSpaceSource(nullptr);
    SetGlslProgramBuilder(nullptr);
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
    FastPropertyName::StaticCleanup();
    CleanupShaderLanguage(nullptr);
}

Shader* MaterialTest::MakeShader(const std::string& text)
{
    LogCapture quiet; // an empty shader text parses to nothing when it wakes
    Shader* shader = NewEngineObject<Shader>(0, kMemBaseObject);
    m_Shaders.push_back(shader);
    if (!text.empty())
        EXPECT_TRUE(shader->SetSourceAndParse(text)) << text << quiet.All();
    return shader;
}

Material* MaterialTest::MakeMaterial(Shader* shader)
{
    Material* material = Material::CreateWithShader(shader, 0);
    m_Materials.push_back(material);
    return material;
}

std::vector<float> MaterialTest::SheetVector(const Material& material, const char* name) const
{
    const Tintlore::PropertySheet* sheet = material.GetPropertySheet();
    const int offset = sheet != nullptr ? sheet->FindVector(FastPropertyName::IndexOf(name)) : -1;
    if (offset < 0)
        return {};
    std::vector<float> value(4);
    std::memcpy(value.data(), sheet->ValueAt(offset), 4 * sizeof(float));
    return value;
}

float MaterialTest::SheetFloat(const Material& material, const char* name) const
{
    const Tintlore::PropertySheet* sheet = material.GetPropertySheet();
    const int offset = sheet != nullptr ? sheet->FindFloat(FastPropertyName::IndexOf(name)) : -1;
    // This value is returned when there is no sheet or no such property, so a missing float cannot
    // pass for a plain 0.
    float value = -12345.0f;
    if (offset >= 0)
        std::memcpy(&value, sheet->ValueAt(offset), sizeof(float));
    return value;
}

int MaterialTest::CountCalls(const char* name) const
{
    int count = 0;
    for (const std::string& call : m_Device.calls)
        count += call == name;
    return count;
}
