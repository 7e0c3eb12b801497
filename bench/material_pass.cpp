// One UI draw's material work through the engine against the same uniforms uploaded raw, on Mesa
// through EGL: per draw the material gets its atlas texture and four clip vectors and sets up its
// pass on the OpenGL ES device (program variant, parameter values, state objects); the raw loop
// binds the same program and texture and uploads the same five vectors itself.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Utility/StartupShutdown.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <cstdio>
#include <string>

namespace
{
// Draws per iteration: an iteration of 1 ms means 1 us per draw.
constexpr int kDraws = 1000;

// Holds both stages in one text, selected by defining VERTEX or FRAGMENT. All four clip vectors
// feed the final colour, which keeps them active uniforms: one that the linker removed would get
// location -1, and uploads to it would be ignored.
const char* const kProgram = R"(
varying lowp vec4 xlv_COLOR; varying mediump vec2 xlv_TEXCOORD0; varying highp vec2 xlv_POS;
#ifdef VERTEX
attribute vec4 _glesVertex; attribute vec4 _glesColor; attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp; uniform highp vec4 _MainTex_ST;
void main(){ gl_Position = glstate_matrix_mvp * _glesVertex; xlv_COLOR = _glesColor; xlv_POS = _glesVertex.xy;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }
#endif
#ifdef FRAGMENT
precision mediump float; uniform sampler2D _MainTex;
uniform highp vec4 _ClipRect0; uniform highp vec4 _ClipEdge0; uniform highp vec4 _ClipRect1; uniform highp vec4 _ClipEdge1;
void main(){ highp vec2 a = (xlv_POS - _ClipRect0.xy) * _ClipEdge0.xy; highp vec2 b = (xlv_POS - _ClipRect1.xy) * _ClipEdge1.zw;
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR * clamp(min(a.x, b.y) + _ClipRect0.z + _ClipRect1.w, 0.0, 1.0); }
#endif
)";

// The position in this array is the index used for the engine's property indices, the raw uniform
// locations and VectorOf, so both loops put the same values in the same vectors.
const char* const kVectorNames[4] = {"_ClipRect0", "_ClipEdge0", "_ClipRect1", "_ClipEdge1"};

// Wraps kProgram in shader source for the engine's parser. The whole GLSL text sits in the "vp"
// program; the "fp" entry carries only the marker.
std::string ShaderText()
{
    return std::string("Shader \"UI/Bench\" { Properties { _MainTex (\"Atlas\", 2D) = \"white\" {}"
                       " _ClipRect0 (\"r0\", Vector) = (0, 0, 1, 1) _ClipEdge0 (\"e0\", Vector) = (1, 1, 1, 1)"
                       " _ClipRect1 (\"r1\", Vector) = (0, 0, 1, 1) _ClipEdge1 (\"e1\", Vector) = (1, 1, 1, 1) }"
                       " SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Cull Off ZWrite Off"
                       " Blend SrcAlpha OneMinusSrcAlpha"
                       " Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n") +
           kProgram + "\" } } Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } Fallback Off }";
}

// The define goes in front of the shared text to pick the stage. There is no #version line, so
// GLSL ES 1.00 applies, which is what `attribute` and `varying` need. The source string only has
// to live until glShaderSource, which copies it.
GLuint CompileStage(GLenum kind, const char* define)
{
    const std::string source = std::string(define) + kProgram;
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Sets up the engine's side first, then the raw side. The raw GL calls need the context that comes
// with the device, so they cannot move above InitializeGfxDevice.
struct Setup
{
    Setup()
    {
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        InstallPropertySheetLookups(); // as the engine's entry does
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        // The unchecked cast relies on the GLES factory registered above having made the device.
        device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());

        shader = static_cast<Shader*>(ProduceObject<Shader>(kMemBaseObject, kCreateObjectDefault));
        Object::AssignNewInstanceID(shader);
        // A failure is only reported and the run continues, so check stderr before trusting the
        // ratio.
        if (!shader->SetSourceAndParse(ShaderText()))
            std::fprintf(stderr, "the bench shader did not convert: the engine loop measures the error shader\n");
        Shader::SetDefault(shader); // the data has no error shader here: this one stands in
        material = Material::CreateWithShader(shader, 0);
        // A 4 x 4 RGBA texture, the same size as the raw loop's.
        texture = NewEngineObject<Texture2D>(4, kMemTexture);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr);
        texture->Apply(false, false);
        // Names are resolved once here, so the timed loop works with indices and does no string
        // lookups.
        mainTex = FastPropertyName::IndexOf("_MainTex");
        for (int i = 0; i < 4; ++i)
            vectors[i] = FastPropertyName::IndexOf(kVectorNames[i]);

        // The raw loop's program, compiled from the same text, with the same attribute slots.
        program = glCreateProgram();
        glAttachShader(program, CompileStage(GL_VERTEX_SHADER, "#define VERTEX\n"));
        glAttachShader(program, CompileStage(GL_FRAGMENT_SHADER, "#define FRAGMENT\n"));
        glLinkProgram(program);
        glGenTextures(1, &rawTexture);
        glBindTexture(GL_TEXTURE_2D, rawTexture);
        // The contents do not matter: neither loop issues a draw call, so the texture is bound but
        // not sampled.
        const uint32_t pixels[16] = {};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Uniform locations exist only once the program is linked.
        for (int i = 0; i < 4; ++i)
            rawVectors[i] = glGetUniformLocation(program, kVectorNames[i]);
        rawST = glGetUniformLocation(program, "_MainTex_ST");
        rawSampler = glGetUniformLocation(program, "_MainTex");
        // The raw calls above changed the texture binding behind the device's back. With a stale
        // cache it could skip a bind that it believes is still in place.
        device->ForgetCachedState();
    }

    GfxDeviceGLES* device = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    GlobalShaderState globals;
    int32_t mainTex = -1;
    int32_t vectors[4] = {};
    GLuint program = 0, rawTexture = 0;
    // -1 is GL's "no such uniform" location; uploads to it are silently ignored.
    GLint rawVectors[4] = {}, rawST = -1, rawSampler = -1;
};

// Built on first use, ahead of the timed loop of whichever benchmark asks first.
Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

// The values of draw `i`: every draw changes every vector, as clipped widgets moving would.
void VectorOf(int draw, int index, float out[4])
{
    // Draw 100, index 2: 100 % 97 = 3, so base is 2.03 and the vector is 2.03, 2.28, 2.53, 2.78.
    // Neighbouring draws always differ, also across the wrap at 97 and from draw 999 back to draw
    // 0, so remembering the last value saves no upload.
    const float base = static_cast<float>(draw % 97) * 0.01f + static_cast<float>(index);
    out[0] = base, out[1] = base + 0.25f, out[2] = base + 0.5f, out[3] = base + 0.75f;
}

// Computes the same vectors with no material or GL work, so it shows what the loops and the value
// generation cost on their own.
void Empty(benchmark::State& state)
{
    for (auto _ : state)
        for (int draw = 0; draw < kDraws; ++draw)
        {
            float value[4];
            for (int i = 0; i < 4; ++i)
                VectorOf(draw, i, value);
            benchmark::DoNotOptimize(value);
        }
}

// The engine's side: each draw sets the texture and the four vectors, then applies the pass.
void ThroughMaterial(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            s.material->SetTexture(s.mainTex, s.texture);
            for (int i = 0; i < 4; ++i)
            {
                float value[4];
                VectorOf(draw, i, value);
                // The four floats travel as a colour, the setter used here for vector properties.
                s.material->SetColor(s.vectors[i], ColorRGBA(value[0], value[1], value[2], value[3]));
            }
            // Has to follow the setters, since this call sets up the pass from the material's
            // current values.
            benchmark::DoNotOptimize(s.material->SetPassByIndex(0, &s.globals, 0));
        }
        // Hands the queued commands over without waiting for them to finish, as the raw loop does
        // too.
        glFlush();
    }
}

// Program, texture and sampler are set again for each draw although they do not change, matching a
// material that is set up from scratch each time.
void RawUniforms(benchmark::State& state)
{
    Setup& s = Shared();
    // Scale 1 and offset 0, which leaves the texture coordinates as they are; this is the fifth
    // vector uploaded per draw.
    const float st[4] = {1, 1, 0, 0};
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            glUseProgram(s.program);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, s.rawTexture);
            glUniform1i(s.rawSampler, 0);
            glUniform4fv(s.rawST, 1, st);
            for (int i = 0; i < 4; ++i)
            {
                float value[4];
                VectorOf(draw, i, value);
                glUniform4fv(s.rawVectors[i], 1, value);
            }
        }
        glFlush();
    }
    // The engine's loop must start from its own view of the GL state.
    s.device->ForgetCachedState();
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ThroughMaterial);
BENCHMARK(RawUniforms);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "material / raw",
                                {{"1,000 UI draws: texture, four vectors, pass set-up", "ThroughMaterial", "RawUniforms"}});
}
