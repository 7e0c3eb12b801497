#pragma once
// Parsed-shader conversion: shader text to a Tintlore::RuntimeShader for the running device.
// The parse driver skips a UTF-8 byte-order mark and runs the scanner and grammar; the
// conversion builds the default property sheet, the subshaders and passes (UsePass shares the
// passes of another shader), the programs usable on this device, then drops what the device
// cannot run and selects the subshaders.
//
// Threads: main thread, one parse at a time.
// Failures: messages go to the error set (and the console, for removed passes); null when the
// text does not parse, errors were reported or no subshader is left.

#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Tintlore/ParseTree.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <string>
#include <vector>

namespace Tintlore
{
// Finds a shader named by a UsePass, a fallback or a dependency; answers its runtime shader or
// null, and sets `found` when the shader exists (it may have no runtime shader yet). The shader
// asset installs it; without one no shader is found.
typedef RuntimeShader* (*ShaderReferenceLookup)(const std::string& name, bool* found);
void SetShaderReferenceLookup(ShaderReferenceLookup lookup);

// The platform words of the device kind ("gles " for 8, "gles3 " for 11, ...).
std::vector<std::string> PlatformWordsForRenderer(int rendererKind);

ParserShader* ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrorSet& errors);
RuntimeShader* ConvertParsedShader(const ParserShader& parsed, ShaderErrorSet& errors);
// `parsedOut` receives the parse tree (null when the text did not parse); the caller destroys it.
// `persistent`: the shader was loaded from a file (chooses the not-supported message).
RuntimeShader* ParseAndConvertShader(const char* text, size_t length, ParserShader** parsedOut, ShaderErrorSet& errors,
                                     int rendererKind, bool persistent);
SubShader* ConvertSubShader(const ParserSubShader& parsed, ShaderErrorSet& errors);
Pass* ConvertPass(const ParserPass& parsed);
Pass* ConvertGrabPass(const ParserGrabPass& parsed);
// Variants are linked on their first selection; `buildFirstVariant` links the first one now.
Program* CreatePassProgram(const ParserSubProgramList& list, int kind, int gpuProgramID,
                           GpuUsedNames& usedProperties, bool buildFirstVariant = false);
} // namespace Tintlore
