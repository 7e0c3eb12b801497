#pragma once
// The Tintlore grammar: tokens of a ShaderScanner into a ParserShader.
//
// Render-state commands are written into the top scope of the ParserStateStack, whose bottom
// holds the root defaults the caller pushed; Category, SubShader, Pass, Material, Fog and
// Stencil blocks push a copy of their parent. Parse returns 0 for a complete shader, 1 on the
// first token no production accepts ("Parse error: syntax error"), 2 when the parser stack
// would pass 10,000 entries ("Parse error: memory exhausted"); there is no error recovery.
// Whatever a failed parse built is freed, and the stack is back at its entry depth either way.
// One parse at a time, on the caller's thread.
#include "Runtime/Tintlore/ParseTree.h"

#include <string>
#include <vector>

namespace Tintlore
{
class ShaderScanner;

struct ShaderParseSettings
{
    int rendererKind = kParserRendererGLES3;
    // The device's platform words, each ending with a blank ("glcore ", "gles ", "gles3 ").
    std::vector<std::string> platformWords;
};

constexpr int kParseOk = 0;
constexpr int kParseSyntaxError = 1;
constexpr int kParseStackExhausted = 2;
constexpr int kParserMaxStackEntries = 10000;

// The scanner must be between BeginScan and EndScan; messages go to its error set.
int Parse(ShaderScanner& scanner, ParserShader& shader, ParserStateStack& stack, const ShaderParseSettings& settings);

} // namespace Tintlore
