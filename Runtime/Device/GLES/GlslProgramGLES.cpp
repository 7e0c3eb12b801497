/*
 * Turns the GLSL text of a shader variant into a linked GL program and feeds it values at draw
 * time. The constructor splits the text by stage, compiles, assigns attribute locations, links,
 * and then reflects the program's uniforms into the parameter lists that size the uniform cache.
 * ApplyGpuProgram makes the program current and reads a recorded value stream in the order of
 * those lists; ApplyParameterBlock then overrides single values while the program is still
 * current. Plain uniforms go straight to GL, while values of uniform blocks are written into
 * buffers held in the device state. The pointer to the current program is shared by all programs,
 * the uniform cache belongs to one.
 */
#include "Runtime/Device/GLES/GlslProgramGLES.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Not an owner: the destructor resets it when the program it points to goes away, so it never
// outlives that object.
GlslGpuProgramGLES* g_CurrentProgram = nullptr;

// One vertex input: its two possible spellings in GLSL, the GL location it is bound to, the
// channel that feeds it, and the slot noted in the channel mask.
struct AttributeRow
{
    const char* names[2];
    int location;
    const char* channel;
    int slot;
};

// From TexCoord on, the location is one less than the slot (TexCoord0: slot 4, location 3),
// because the placeholder row takes slot 3 without a location. The tangent code in
// BindGlslAttributes counts on the same difference, so rows cannot be renumbered here alone.
const AttributeRow kAttributeRows[] = {
    {{"_glesVertex", "in_POSITION0"}, 0, "Vertex", 0},
    {{"_glesColor", "in_COLOR0"}, 1, "Color", 1},
    {{"_glesNormal", "in_NORMAL0"}, 2, "Normal", 2},
    {{"_gles_unused__", "_gles_unused__"}, -1, "", 3},
    {{"_glesMultiTexCoord0", "in_TEXCOORD0"}, 3, "TexCoord", 4},
    {{"_glesMultiTexCoord1", "in_TEXCOORD1"}, 4, "TexCoord1", 5},
    {{"_glesMultiTexCoord2", "in_TEXCOORD2"}, 5, "TexCoord2", 6},
    {{"_glesMultiTexCoord3", "in_TEXCOORD3"}, 6, "TexCoord3", 7},
    {{"_glesMultiTexCoord4", "in_TEXCOORD4"}, 7, "TexCoord4", 8},
    {{"_glesMultiTexCoord5", "in_TEXCOORD5"}, 8, "TexCoord5", 9},
    {{"_glesMultiTexCoord6", "in_TEXCOORD6"}, 9, "TexCoord6", 10},
    {{"_glesMultiTexCoord7", "in_TEXCOORD7"}, 10, "TexCoord7", 11},
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int CountOccurrences(const std::string& text, const char* needle)
{
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Text made only of blanks becomes an empty string, which CompileAndLink reads as a stage that is
// absent.
std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The returned pointer may point into the record, so it is valid only while the record lives and
// its name is unchanged.
const char* ShaderNameOf(const GpuProgramCreationRecord& record)
{
    return record.shaderName.empty() ? "<unknown>" : record.shaderName.c_str();
}

// The caller receives an object even when the build fails; failure shows in m_NotSupported, not in
// a null result. The text becomes a std::string on the way, so it must not be null.
GpuProgram* BuildGlsl(const char* text, GpuProgramCreationRecord& record)
{
    return new GlslGpuProgramGLES(text, record);
}

// The codes ReflectGlslUniforms gives to int (1), bool (2) and unsigned (5) uniforms. Values of
// these kinds take the integer path of SetCachedUniform.
bool IsIntegerKind(int type) { return type == 1 || type == 2 || type == 5; }
} // namespace

// ---- uniform value cache ----

void UniformCache::Create(const GpuProgramParameters& parameters)
{
    // Entries are indexed directly by uniform location, so the table reaches up to the largest
    // location of a plain vector: locations 0, 3 and 7 give 8 entries. Starting at -1 yields an
    // empty table when there is no such vector.
    int largest = -1;
    for (const GpuValueParameter& value : parameters.Values())
        if (!value.isMatrix && value.rows == 1 && value.arraySize <= 1 && value.index > largest)
            largest = value.index;
    // The cleared flag, not the fill pattern, forces the first send: a value whose bits happened
    // to equal the pattern would still reach GL.
    Entry unset = {};
    std::memset(unset.words, 0xFF, sizeof(unset.words));
    unset.set = false;
    entries.assign(static_cast<size_t>(largest + 1), unset);
}

// Returns true if the value was sent and false if GL already holds it. The owning program must be
// current, since glUniform calls act on the program in use. The cache stays truthful only while
// writes to cached locations come through here. A location outside the table is sent every time.
bool SetCachedUniform(GlesApi& api, UniformCache& cache, bool integer, int location, int components,
                      const float* values)
{
    if (location >= 0 && static_cast<size_t>(location) < cache.entries.size())
    {
        UniformCache::Entry& entry = cache.entries[static_cast<size_t>(location)];
        // Only the components in use are compared and stored, and the clamp keeps the index inside
        // the four-word entry. Callers filter out values with zero columns beforehand.
        const int count = std::clamp(components, 0, 4);
        // Word by word: a call to a library compare for at most 16 bytes costs more than the loop.
        uint32_t words[4];
        bool same = entry.set;
        for (int i = 0; i < count; ++i)
        {
            // The comparison is on bits, not on float values: 0.0 and -0.0 count as different and
            // are sent, while an unchanged NaN counts as equal and is skipped.
            std::memcpy(&words[i], &values[i], 4);
            same = same && entry.words[i] == words[i];
        }
        if (same)
            return false;
        for (int i = 0; i < count; ++i)
            entry.words[i] = words[i];
        entry.set = true;
    }
    if (integer)
    {
        // Integer uniforms also arrive as floats and are cut toward zero, so 2.7 is sent as 2. The
        // cache keeps the float bits from before this conversion.
        GLint ints[4];
        for (int i = 0; i < components; ++i)
            ints[i] = static_cast<GLint>(values[i]);
        switch (components)
        {
        case 1: GL_CALL(api, glUniform1iv)(location, 1, ints); break;
        case 2: GL_CALL(api, glUniform2iv)(location, 1, ints); break;
        case 3: GL_CALL(api, glUniform3iv)(location, 1, ints); break;
        default: GL_CALL(api, glUniform4iv)(location, 1, ints); break;
        }
        return true;
    }
    switch (components)
    {
    case 1: GL_CALL(api, glUniform1fv)(location, 1, values); break;
    case 2: GL_CALL(api, glUniform2fv)(location, 1, values); break;
    case 3: GL_CALL(api, glUniform3fv)(location, 1, values); break;
    default: GL_CALL(api, glUniform4fv)(location, 1, values); break;
    }
    return true;
}

// ---- stage fitting, attributes, reflection ----

std::string FitGlslFragmentSource(const std::string& source, int level, bool highp)
{
    // Only level 1 is rewritten, and only if the source already states a highp or mediump float
    // precision. That statement stays where it is; the inserted one covers the declarations that
    // come before it.
    if (level != 1)
        return source;
    if (source.find("precision highp float") == std::string::npos &&
        source.find("precision mediump float") == std::string::npos)
        return source;
    // The leading block: whitespace and whole lines starting with '#'.
    size_t at = 0;
    // The new statement must come after these directives, because GLSL wants #version first and
    // #extension ahead of other code. For "#version 100", "#define A", "varying vec2 uv;" it lands
    // just before the varying line. Anything else, a // comment included, ends the block.
    while (at < source.size())
    {
        const char c = source[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++at;
        else if (c == '#')
        {
            const size_t end = source.find('\n', at);
            at = end == std::string::npos ? source.size() : end + 1;
        }
        else
            break;
    }
    return source.substr(0, at) + (highp ? "precision highp float;\n" : "precision mediump float;\n") +
           source.substr(at);
}

// Must run after the program is created and before it is linked: glBindAttribLocation takes effect
// only at the next link. The mask gathers which channel feeds which slot.
void BindGlslAttributes(GlesApi& api, const std::string& vertexSource, uint32_t program, ChannelBindingMask& mask)
{
    const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttributes;
    bool stop = false;
    for (const AttributeRow& row : kAttributeRows)
    {
        for (const char* name : row.names)
        {
            if (vertexSource.find(name) == std::string::npos)
                continue;
            // Valid locations run from 0 to maxAttributes - 1. With a limit of 8, TexCoord5 at
            // location 8 ends the binding, tessellation position and tangent included; what was
            // bound before it is kept.
            if (row.location >= maxAttributes)
            {
                OLVEX_ERROR("Shader uses too many vertex attributes for this platform");
                stop = true;
                break;
            }
            GL_CALL(api, glBindAttribLocation)(program, static_cast<GLuint>(row.location), name);
            // A channel name that is not known gives a negative result: the location stays bound,
            // but the mask gets no entry.
            const int channel = ShaderChannelFromName(row.channel);
            if (channel >= 0)
                mask.Add(channel, row.slot);
        }
        if (stop)
            return;
    }
    // Two mentions are required, as with a declaration plus a use; a name that occurs once is not
    // bound. The input shares location 0 and slot 0 with the vertex position.
    if (CountOccurrences(vertexSource, "INTERNALTESSPOS") >= 2)
    {
        mask.Add(0, 0);
        GL_CALL(api, glBindAttribLocation)(program, 0,
                                           vertexSource.find("in_INTERNALTESSPOS0") != std::string::npos
                                               ? "in_INTERNALTESSPOS0"
                                               : "_glesInternalTessPos");
    }
    if (CountOccurrences(vertexSource, "TANGENT") >= 2)
    {
        // The tangent has no fixed slot. It takes the first free one from 6 up, so this must
        // follow the table loop that fills the mask. With TexCoord0 to TexCoord3 in slots 4 to 7,
        // it gets slot 8 and location 7. If 6 to 26 are all taken, it is left unbound.
        int slot = 6;
        while (slot <= 26 && (mask.slotMask & (1u << slot)) != 0)
            ++slot;
        if (slot > 26)
            return;
        mask.Add(kVertexChannelTangent, slot);
        GL_CALL(api, glBindAttribLocation)(program, static_cast<GLuint>(slot - 1),
                                           vertexSource.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0"
                                                                                                  : "_glesTANGENT");
    }
}

// Maps the light names found in GLSL to the engine's built-in vectors:
// "_glesLightSource[2].position" becomes vector 8 + 2 = 10. A name that matches no rule comes back
// unchanged.
std::string GlslBuiltinUniformName(const std::string& name)
{
    static const char* const kFields[] = {"diffuse", "position", "spotDirection", "atten"};
    static const int kFirstVector[] = {0, 8, 16, 24};
    for (int field = 0; field < 4; ++field)
        for (int light = 0; light < 4; ++light)
            if (name == "_glesLightSource[" + std::to_string(light) + "]." + kFields[field])
                return BuiltinVectorName(kFirstVector[field] + light);
    if (name == "_glesLightModel.ambient")
        return BuiltinVectorName(33);
    // The prefix is 11 characters long, so "hlslcc_zcmpShadowMap" is recorded as "ShadowMap".
    if (name.rfind("hlslcc_zcmp", 0) == 0)
        return name.substr(11);
    return name;
}

namespace
{
// The GL_BUFFER_BINDING of every resource of an interface (atomic-counter buffers, storage blocks).
std::vector<GLint> ResourceBindings(GlesApi& api, uint32_t program, GLenum interface)
{
    // The position in the result is the resource index within the interface. Entries start at -1,
    // which remains if GL does not answer. Callers ask only when compute shaders are available, as
    // these queries arrived together with them in OpenGL ES 3.1.
    GLint count = 0;
    GL_CALL(api, glGetProgramInterfaceiv)(program, interface, GL_ACTIVE_RESOURCES, &count);
    std::vector<GLint> bindings(static_cast<size_t>(std::max(count, 0)), -1);
    const GLenum property = GL_BUFFER_BINDING;
    for (GLint i = 0; i < count; ++i)
        GL_CALL(api, glGetProgramResourceiv)(program, interface, static_cast<GLuint>(i), 1, &property, 1, nullptr,
                                             &bindings[static_cast<size_t>(i)]);
    return bindings;
}

// A counter met during the uniform loop of ReflectGlslUniforms, kept until the storage blocks are
// listed and can be matched by name id.
struct GlslCounter
{
    int32_t nameId, binding, offset;
};

// The length test comes first because the subtraction after it is unsigned and would wrap for a
// text shorter than the suffix.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Covers float, int and unsigned images in 2D, 3D, cube and 2D array form. An image type not
// listed here goes on to the type switch, matches nothing there and is not recorded.
bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default: return false;
    }
}

int32_t NameIdOf(const std::string& name)
{
    FastPropertyName property;
    property.Init(name.c_str());
    return property.index;
}
} // namespace

// The program must be linked and in use, because sampler units are set here with glUniform1i. The
// order matters too: counter bindings are read before the uniforms that refer to them, and storage
// blocks come last because they need the counters collected on the way.
void ReflectGlslUniforms(GlesApi& api, uint32_t program, GpuProgramParameters& parameters, GpuUsedNames* used)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        GL_CALL(api, glGetProgramiv)(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            char name[1024] = {};
            GLint size = 0;
            GL_CALL(api, glGetActiveUniformBlockName)(program, static_cast<GLuint>(i), sizeof(name) - 1, nullptr, name);
            GL_CALL(api, glGetActiveUniformBlockiv)(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // The block's index doubles as its binding point: the index recorded here is the one
            // passed to glUniformBlockBinding below.
            parameters.AddConstantBlock(NameIdOf(name), size, static_cast<int>(i));
            GL_CALL(api, glUniformBlockBinding)(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
        }
    }
    const bool compute = caps.gles.hasComputeShaders;
    const std::vector<GLint> counterBindings =
        compute ? ResourceBindings(api, program, GL_ATOMIC_COUNTER_BUFFER) : std::vector<GLint>();
    std::vector<GlslCounter> counters;

    GLint count = 0;
    GL_CALL(api, glGetProgramiv)(program, GL_ACTIVE_UNIFORMS, &count);
    int textureUnit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char buffer[1024] = {};
        GLint arraySize = 0;
        GLenum type = 0;
        GL_CALL(api, glGetActiveUniform)(program, static_cast<GLuint>(i), sizeof(buffer) - 1, nullptr, &arraySize,
                                         &type, buffer);
        const std::string glName(buffer);
        // GLSL built-ins are supplied by GL itself and cannot be set by the application.
        if (glName.rfind("gl_", 0) == 0)
            continue;
        std::string name = GlslBuiltinUniformName(glName);
        // The lookup needs the name GL knows; the translated engine name serves only for the
        // parameter lists.
        GLint location = GL_CALL(api, glGetUniformLocation)(program, glName.c_str());
        int blockIndex = -1;
        // Members of uniform blocks and atomic counters have no location. From here on location
        // holds their byte offset instead, and blockIndex tells the two meanings apart: -1 for a
        // plain uniform, otherwise the index of the block or counter buffer.
        if (location == -1)
        {
            const GLuint index = static_cast<GLuint>(i);
            GLint offset = 0, block = -1;
            GL_CALL(api, glGetActiveUniformsiv)(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            GL_CALL(api, glGetActiveUniformsiv)(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            if (block < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                GL_CALL(api, glGetProgramResourceiv)(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
            location = offset;
            blockIndex = block;
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // A counter belongs to the storage block named like it without the suffix.
            if (compute && EndsWith(name, "_counter") && blockIndex >= 0 &&
                static_cast<size_t>(blockIndex) < counterBindings.size())
                counters.push_back(GlslCounter{NameIdOf(name.substr(0, name.size() - 8)),
                                               counterBindings[static_cast<size_t>(blockIndex)], location});
            // A counter is never listed as a value, since no glUniform call can set it. Its
            // binding and offset reach AddBufferParam after the loop. The suffix "_counter" has 8
            // characters, so "particles_counter" is matched to the block "particles".
            continue;
        }
        if (IsImageType(type))
        {
            // In OpenGL ES the shader's layout fixes an image's unit, so it is read back here
            // rather than assigned as it is for samplers.
            GLint unit = 0;
            GL_CALL(api, glGetUniformiv)(program, location, &unit);
            parameters.AddImageParam(name.c_str(), unit, used);
            continue;
        }
        bool endsWithZero = false;
        const bool isArray = IsArrayParamName(name.c_str(), static_cast<int>(name.size()), arraySize, &endsWithZero);
        if (isArray && arraySize >= 100)
        {
            OLVEX_ERROR("GLSL: array sizes larger than 99 not supported");
            arraySize = 99;
        }
        // GL reports an array under its first element, such as "weights[0]". The bare name
        // "weights" is used to build both the GL names ("weights[1]") and the recorded names
        // ("weights1").
        std::string bare = name;
        if (bare.size() >= 3 && bare.compare(bare.size() - 3, 3, "[0]") == 0)
            bare.resize(bare.size() - 3);

        // At most one of kind, matrix and dimension gets set, and that choice picks the branch
        // below. A type missing from the switch sets none of them and is passed over.
        int kind = -1, columns = 0, matrix = 0, dimension = 0;
        switch (type)
        {
        case GL_FLOAT: case GL_FLOAT_VEC2: case GL_FLOAT_VEC3: case GL_FLOAT_VEC4:
            // The vector enumerants are consecutive, so the width follows from the distance to
            // VEC2: GL_FLOAT_VEC3 gives 1 + (1 + 1) = 3, and a plain GL_FLOAT gives 1 + 0 = 1. The
            // int, bool and unsigned cases work the same way.
            kind = 0, columns = 1 + static_cast<int>(type == GL_FLOAT ? 0 : type - GL_FLOAT_VEC2 + 1);
            break;
        case GL_INT: case GL_INT_VEC2: case GL_INT_VEC3: case GL_INT_VEC4:
            kind = 1, columns = 1 + static_cast<int>(type == GL_INT ? 0 : type - GL_INT_VEC2 + 1);
            break;
        case GL_BOOL: case GL_BOOL_VEC2: case GL_BOOL_VEC3: case GL_BOOL_VEC4:
            kind = 2, columns = 1 + static_cast<int>(type == GL_BOOL ? 0 : type - GL_BOOL_VEC2 + 1);
            break;
        case GL_UNSIGNED_INT: case GL_UNSIGNED_INT_VEC2: case GL_UNSIGNED_INT_VEC3: case GL_UNSIGNED_INT_VEC4:
            kind = 5, columns = 1 + static_cast<int>(type == GL_UNSIGNED_INT ? 0 : type - GL_UNSIGNED_INT_VEC2 + 1);
            break;
        case GL_FLOAT_MAT3: matrix = 3; break;
        case GL_FLOAT_MAT4: matrix = 4; break;
        case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: dimension = 2; break;
        case GL_SAMPLER_3D: dimension = 3; break;
        case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: dimension = 4; break;
        default: break;
        }

        if (dimension != 0)
        {
            // Units are handed out in the order samplers are met, starting at 0. A uniform keeps
            // its value in the program, so this is set once, and later binds only need the
            // recorded unit.
            GL_CALL(api, glUniform1i)(location, textureUnit);
            parameters.AddTextureParam(name.c_str(), textureUnit, -1, dimension, used);
            ++textureUnit;
        }
        else if (matrix != 0)
        {
            if (!isArray)
                parameters.AddMatrixParam(name.c_str(), location, 0, matrix, matrix, blockIndex, used);
            else
                for (int e = 0; e < arraySize; ++e)
                {
                    const GLint element = blockIndex >= 0 ? -1 : GL_CALL(api, glGetUniformLocation)(
                                                                     program, (bare + "[" + std::to_string(e) + "]").c_str());
                    parameters.AddMatrixParam((bare + std::to_string(e)).c_str(), element, 0, matrix, matrix,
                                              blockIndex, used);
                }
        }
        else if (kind >= 0)
        {
            if (!isArray)
                parameters.AddVectorParam(name.c_str(), location, kind, columns, blockIndex, used);
            else
            {
                // The array is recorded first as a whole with 0 columns, then element by element.
                // ApplyGpuProgram consumes the data of a 0-column value in the stream but sends
                // nothing to GL for it.
                const GLint bareLocation = GL_CALL(api, glGetUniformLocation)(program, bare.c_str());
                parameters.AddVectorParam(bare.c_str(), bareLocation == -1 ? location : bareLocation, kind, 0,
                                          blockIndex, used);
                for (int e = 0; e < arraySize; ++e)
                {
                    // Without a location the array lies in a block, where std140 puts elements 16
                    // bytes apart: with the array at offset 32, element 2 is at 32 + 16 * 2 = 64.
                    const GLint element = bareLocation == -1 ? location + 16 * e
                                                             : GL_CALL(api, glGetUniformLocation)(
                                                                   program, (bare + "[" + std::to_string(e) + "]").c_str());
                    parameters.AddVectorParam((bare + std::to_string(e)).c_str(), element, kind, columns, blockIndex,
                                              used);
                }
            }
        }
    }
    if (!compute)
        return;
    const std::vector<GLint> storageBindings = ResourceBindings(api, program, GL_SHADER_STORAGE_BLOCK);
    for (size_t i = 0; i < storageBindings.size(); ++i)
    {
        char name[1024] = {};
        GL_CALL(api, glGetProgramResourceName)(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i),
                                               sizeof(name) - 1, nullptr, name);
        const int32_t nameId = NameIdOf(name);
        // A counter binding of -1 stands for a buffer without a counter. If several counters carry
        // the same name id, the last one wins.
        int32_t counterBinding = -1, counterOffset = 0;
        for (const GlslCounter& counter : counters)
            if (counter.nameId == nameId)
                counterBinding = counter.binding, counterOffset = counter.offset;
        parameters.AddBufferParam(name, storageBindings[i], counterBinding, counterOffset, used);
    }
}

// ---- the program ----

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& text, GpuProgramCreationRecord& record)
    : m_ContextGeneration(BufferManagerGLES::Get().ContextGeneration())
{
    m_ProgramKind = 6;
    // Empty text leaves before m_NotSupported is raised, so it is not reported as a failed build.
    if (text.empty())
        return;
    // Raised up front and lowered only by the last statement, so every early return in between
    // leaves the program marked as unsupported.
    m_NotSupported = true;
    if (!SplitStageSources(text, record))
    {
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(record));
        return;
    }
    GpuProgramParameters* parameters = record.MakeParameters();
    m_Parameters = parameters;
    GlesApi& api = *CurrentGlesApi();
    if (m_Program != 0)
    {
        // Reflection assigns sampler units, which act on the program in use, so this has to come
        // first.
        api.UseProgram(m_Program, HasTessellation());
        ReflectGlslUniforms(api, m_Program, *parameters, record.usedNames);
        if (HasGfxDevice())
            for (const GpuConstantBlock& block : parameters->ConstantBlocks())
                RealGfxDevice().ReserveConstantBuffer(block.firstInt, block.tenthInt);
        parameters->MakeReady();
    }
    // Has to follow reflection, because the cache is sized from the locations recorded there.
    m_Cache.Create(*parameters);
    if (static_cast<int>(parameters->Textures().size()) > GetGraphicsCaps().maxTextureUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      ShaderNameOf(record));
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // Done before the early return below, so the shared pointer is cleared even if the context is
    // gone.
    if (g_CurrentProgram == this)
        g_CurrentProgram = nullptr;
    GlesApi* api = CurrentGlesApi();
    // GL names belong to the context that created them. After a change of generation the same
    // numbers could denote other objects in the new context, so nothing is deleted there and only
    // the cache is freed.
    if (api == nullptr || m_ContextGeneration != BufferManagerGLES::Get().ContextGeneration())
    {
        m_Cache.Free();
        return;
    }
    for (uint32_t& shader : m_Shaders)
        api->DeleteShader(&shader);
    // GL only marks a program for deletion while it is in use, so it is released first. A handle
    // of 0 or -1 counts as no program.
    if (m_Program != 0 && m_Program != static_cast<uint32_t>(-1) && api->CurrentProgram() == m_Program)
        api->UseProgram(0, false);
    api->DeleteProgram(&m_Program);
    m_Cache.Free();
}

// Each pass removes one keyword's block and hands the remainder to the next, so after five passes
// rest holds the text common to all stages, which is put in front of each section. The keywords
// list DOMAIN before HULL while the sources want hull first, hence the crossed indices 4 and 3.
bool GlslGpuProgramGLES::SplitStageSources(const std::string& text, GpuProgramCreationRecord& record)
{
    static const char* const kKeywords[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    std::string sections[5];
    std::string rest = text;
    for (int i = 0; i < 5; ++i)
    {
        std::string remainder;
        sections[i] = ExtractDefineBlock(kKeywords[i], rest, &remainder);
        rest = remainder;
    }
    // Stage order here: vertex, fragment, geometry, hull, domain.
    std::string sources[5];
    sources[0] = rest + sections[0];
    sources[1] = rest + sections[1];
    // An optional stage gets the common text only if its own section has more than two characters.
    // Otherwise the common text alone would make a missing stage look present. Vertex and fragment
    // get it regardless.
    sources[2] = sections[2].size() > 2 ? rest + sections[2] : sections[2];
    sources[3] = sections[4].size() > 2 ? rest + sections[4] : sections[4];
    sources[4] = sections[3].size() > 2 ? rest + sections[3] : sections[3];
    for (std::string& source : sources)
        source = Trim(source);
    return CompileAndLink(sources, record);
}

// m_Shaders is indexed 1 vertex, 2 fragment, 3 geometry, 4 tessellation control, 5 tessellation
// evaluation; CreateProgram takes them in pipeline order instead. A false result makes the
// constructor leave the program marked as unsupported.
bool GlslGpuProgramGLES::CompileAndLink(const std::string* sources, GpuProgramCreationRecord& record)
{
    GlesApi& api = *CurrentGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!sources[0].empty())
    {
        // This is a plain text search. On a match no vertex shader is created, so its handle stays
        // 0 and the check further down fails the build.
        if (!caps.hasVertexTextures &&
            (sources[0].find("texture2D") != std::string::npos || sources[0].find("tex2D") != std::string::npos))
            OLVEX_ERROR("GLES20: vprog textures are used, but not supported.\n");
        else
            m_Shaders[1] = api.CreateShader(kGlesStageVertex, sources[0].c_str());
    }
    if (!sources[1].empty())
        m_Shaders[2] = api.CreateShader(
            kGlesStageFragment, FitGlslFragmentSource(sources[1], api.Level(), caps.gles.highpFragmentPrecision).c_str());
    if (!sources[2].empty() && caps.gles.hasGeometryShaders)
        m_Shaders[3] = api.CreateShader(kGlesStageGeometry, sources[2].c_str());
    if (!sources[3].empty() && caps.gles.hasTessellation)
        m_Shaders[4] = api.CreateShader(kGlesStageTessControl, sources[3].c_str());
    if (!sources[4].empty() && caps.gles.hasTessellation)
        m_Shaders[5] = api.CreateShader(kGlesStageTessEvaluation, sources[4].c_str());
    // Only the vertex shader is mandatory here; a handle of 0 in another stage means it was not
    // created and is skipped. The loop does not stop at the first failure, so each created shader
    // gets checked.
    bool compiled = m_Shaders[1] != 0;
    for (uint32_t& shader : m_Shaders)
        if (shader != 0 && !api.CheckShader(&shader))
            compiled = false;
    if (!compiled)
        return false;
    m_Program = api.CreateProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
    // Locations must be assigned before the link below, or the linker chooses its own.
    BindGlslAttributes(api, sources[0], m_Program, *record.MakeChannelMask());
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(&m_Program))
        return false;
    m_HasStage[1] = m_HasStage[2] = true;
    m_HasStage[3] = !sources[2].empty();
    m_HasStage[4] = !sources[3].empty();
    m_HasStage[5] = !sources[4].empty();
    if (m_HasStage[4])
        GL_CALL(api, glGetProgramiv)(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasStage[3])
    {
        // Starting at 0 sends a query that GL does not answer to the default case. Adjacency
        // inputs land there as well: the program is deleted and the build fails.
        GLint input = 0;
        GL_CALL(api, glGetProgramiv)(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
        case GL_POINTS: m_GeometryInputTopology = kTopologyPoints; break;
        case GL_LINES: m_GeometryInputTopology = kTopologyLines; break;
        case GL_LINE_STRIP: m_GeometryInputTopology = kTopologyLineStrip; break;
        case GL_TRIANGLES: m_GeometryInputTopology = kTopologyTriangles; break;
        case GL_TRIANGLE_STRIP: m_GeometryInputTopology = kTopologyTriangleStrip; break;
        default:
            OLVEX_ERROR("GLSL shader program has a geometry shader with unsupported primitive input type");
            api.DeleteProgram(&m_Program);
            return false;
        }
    }
    return true;
}

namespace
{
// A 4x4 matrix value: its word count, then the words (a 3x3 is sent from the upper-left part).
void ReadMatrix(const uint8_t*& at, float m[16])
{
    // Leaves the cursor just after the value: 16 words advance it by 4 + 64 = 68 bytes. At most 16
    // words are copied, but all stated words are skipped so that the next value is read from its
    // proper place. A short matrix is filled up with zeros, and a negative count reads as none.
    int32_t words = 0;
    std::memcpy(&words, at, 4);
    at += 4;
    std::memset(m, 0, 64);
    std::memcpy(m, at, static_cast<size_t>(std::clamp(words, 0, 16)) * 4);
    at += static_cast<size_t>(std::max(words, 0)) * 4;
}

// A 3x3 uniform takes the upper left of the stored 4x4.
void SendMatrix(GlesApi& api, const GpuValueParameter& value, const float* m)
{
    // Every fourth float is dropped, so elements 0-2, 4-6 and 8-10 form the three columns.
    // Matrices bypass the uniform cache and are sent on each call, to whichever program is
    // current.
    if (value.rows == 3)
    {
        const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        GL_CALL(api, glUniformMatrix3fv)(value.index, 1, GL_FALSE, m3);
    }
    else
        GL_CALL(api, glUniformMatrix4fv)(value.index, 1, GL_FALSE, m);
}

// A value of a uniform block goes into the block's buffer entry at its offset.
void WriteBlockValue(GlesUniformBufferCache& buffers, int entry, const GpuValueParameter& value, float* m)
{
    // A vector writes just its own columns, 12 bytes for three of them, and a matrix 64 or, for a
    // 3x3, three padded columns of 16, making 48. The padding is cleared in the caller's array,
    // which must therefore be writable and hold 16 floats for a matrix.
    int bytes = value.columns * 4;
    if (value.isMatrix)
    {
        if (value.rows == 3)
            for (int column = 0; column < 3; ++column)
                m[column * 4 + 3] = 0.0f; // std140 pads each column of a 3x3 to four floats
        bytes = value.rows == 3 ? 48 : 64;
    }
    if (entry >= 0 && value.index >= 0)
        buffers.Write(entry, value.index, m, bytes);
}
} // namespace

// The stream carries no tags, so it must have been recorded for these same parameters and is read
// strictly in order: plain values, block values, texture records, one word per buffer, then image
// textures. A step that fails to advance the cursor shifts everything after it.
void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* values)
{
    if (m_Program == 0 || m_Program == static_cast<uint32_t>(-1))
        return;
    GlesApi& api = *CurrentGlesApi();
    // Tested before the switch, while the previous program can still be seen. Uniforms belong to a
    // program, so the transforms sent to another one do not carry over.
    if (api.CurrentProgram() != m_Program || CurrentGlslProgram() != this)
        api.MarkTransformDirty();
    api.UseProgram(m_Program, HasTessellation());
    SetCurrentGlslProgram(this);
    // Without values the call only makes the program current.
    if (values == nullptr)
        return;
    const uint8_t* at = values;
    for (const GpuValueParameter& value : parameters.Values())
    {
        if (!value.isMatrix)
        {
            float vector[4];
            std::memcpy(vector, at, sizeof(vector));
            // A vector takes 16 bytes in the stream whatever its width, and the cursor moves even
            // when nothing is sent.
            at += 16;
            if (value.columns != 0)
                SetCachedUniform(api, m_Cache, IsIntegerKind(value.type), value.index, value.columns, vector);
            continue;
        }
        float m[16];
        ReadMatrix(at, m);
        SendMatrix(api, value, m);
    }
    // Values of uniform blocks follow: they go into the block's buffer at their offset, which
    // reaches GL when the draw commits the constant buffers.
    GlesUniformBufferCache* buffers =
        HasGfxDevice() ? &static_cast<GfxDeviceGLES&>(RealGfxDevice()).State().uniformBuffers : nullptr;
    const std::vector<GpuConstantBlock>& blocks = parameters.ConstantBlocks();
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // With no device the entry is -1 and nothing is written, yet the loop below still walks
        // the values to keep the cursor in step.
        const int entry =
            buffers != nullptr ? buffers->Find(blocks[b].firstInt, static_cast<int>(b), blocks[b].tenthInt) : -1;
        for (const GpuValueParameter& value : blocks[b].values)
        {
            float m[16];
            if (!value.isMatrix)
            {
                std::memcpy(m, at, 16);
                at += 16;
            }
            else
                ReadMatrix(at, m);
            if (buffers != nullptr)
                WriteBlockValue(*buffers, entry, value, m);
        }
    }
    if (!HasGfxDevice())
        return;
    // BindTextures returns the position just after the records it consumed, which is where the
    // buffer words begin.
    const TextureBindingRecord* afterTextures =
        parameters.BindTextures(RealGfxDevice(), 2, reinterpret_cast<const TextureBindingRecord*>(at));
    // Images follow the buffers' words: each names the texture written at its unit.
    at = reinterpret_cast<const uint8_t*>(afterTextures) + 4 * parameters.Buffers().size();
    for (const GpuImageParameter& image : parameters.Images())
    {
        // Copied out byte by byte because the stream position need not be aligned. An id of 0
        // binds nothing, but its 4 bytes are still consumed.
        TextureID texture = 0;
        std::memcpy(&texture, at, 4);
        at += 4;
        if (texture != 0)
            static_cast<GfxDeviceGLES&>(RealGfxDevice()).BindRandomWriteImage(texture, image.unit);
    }
}

// Meant to run after ApplyGpuProgram: it replaces single values of the program in use and does
// nothing if another program is current. Plain vectors pass through the same cache, so a later
// ApplyGpuProgram sees the difference and sends the material's value again.
void GlslGpuProgramGLES::ApplyParameterBlock(GpuProgramParameters& parameters, const ShaderPropertyBlock& block)
{
    GlesApi* api = CurrentGlesApi();
    if (api == nullptr || m_Program == 0 || m_Program == static_cast<uint32_t>(-1) || api->CurrentProgram() != m_Program ||
        !HasGfxDevice())
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(RealGfxDevice());
    const dynamic_array<uint32_t>& words = block.Words();
    for (const ShaderPropertyDesc& entry : block.Entries())
    {
        // Blocks rebuilt from the command stream are views over recorded bytes: an entry's words
        // must lie inside the recorded values.
        const size_t size = size_t(entry.rows) * entry.columns * size_t(std::max(entry.count, 0));
        // A 1x4 entry at offset 8 needs at least 12 words. Entries that are empty or reach past
        // the end are skipped and the rest still apply.
        if (entry.offset < 0 || size == 0 || size_t(entry.offset) + size > words.size())
            continue;
        const uint32_t* at = words.data() + entry.offset;
        if (entry.textureDimension != 0)
        {
            // Both name and dimension must match, so a cube texture cannot land on a 2D sampler of
            // the same name. The entry's first word is the texture id.
            for (const GpuTextureParameter& texture : parameters.Textures())
                if (texture.nameId == entry.name && texture.dimension == entry.textureDimension)
                {
                    const TextureBindingRecord record = {texture.index, texture.samplerIndex, TextureID(at[0])};
                    device.BindTextureUnit(2, 1, &record);
                    break;
                }
            continue;
        }
        int blockIndex = -1;
        const GpuValueParameter* value = parameters.FindParam(entry.name, &blockIndex);
        // An entry with four rows counts as a matrix, any other as a vector; if the shader
        // disagrees, the entry is ignored. A 3x3 uniform also takes a four-row entry, since
        // SendMatrix and WriteBlockValue cut it down.
        if (value == nullptr || (value->isMatrix != 0) != (entry.rows == 4))
            continue;
        // A shorter vector leaves the rest zero, as the material's one-column values are sent.
        float m[16] = {};
        // Copies no more than one value: an array entry of three 1x4 vectors has 12 words, of
        // which the first 4 are used.
        std::memcpy(m, at, std::min<size_t>(size, value->isMatrix ? 16 : 4) * 4);
        const std::vector<GpuConstantBlock>& blocks = parameters.ConstantBlocks();
        // For a block member value->index is an offset in the block rather than a uniform
        // location, so it must go to the block's buffer and not to a glUniform call.
        if (blockIndex >= 0 && size_t(blockIndex) < blocks.size())
        {
            const GpuConstantBlock& owner = blocks[size_t(blockIndex)];
            WriteBlockValue(device.State().uniformBuffers,
                            device.State().uniformBuffers.Find(owner.firstInt, blockIndex, owner.tenthInt), *value, m);
        }
        else if (value->isMatrix)
            SendMatrix(*api, *value, m);
        else if (value->columns != 0)
            SetCachedUniform(*api, m_Cache, IsIntegerKind(value->type), value->index, value->columns, m);
    }
}

GlslGpuProgramGLES* CurrentGlslProgram() { return g_CurrentProgram; }
// Stores the pointer only; it neither binds the GL program nor takes ownership. ApplyGpuProgram
// therefore calls it right after UseProgram, so that the two agree.
void SetCurrentGlslProgram(GlslGpuProgramGLES* program) { g_CurrentProgram = program; }

// BuildGlsl is local to this source and is reached only through the pointer installed here, so
// this must run before GLSL programs are requested.
void RegisterGlslProgramBuilder() { SetGlslProgramBuilder(&BuildGlsl); }
