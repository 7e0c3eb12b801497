// Parses arbitrary bytes as Tintlore shader text, on an OpenGL ES 3 device's platform words.
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Runtime/Tintlore/ShaderParser.h"
#include "Runtime/Tintlore/ShaderScanner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The language tables are set up on the first input only and shared by the later ones; errors,
    // scanner, stack and shader are new each time.
    static const bool started = [] {
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        return true;
    }();
    (void)started;

    ShaderErrorSet errors;
    Tintlore::ShaderScanner scanner(errors);
    Tintlore::ParserStateStack stack;
    Tintlore::ParserState root;
    root.ApplyRootDefaults();
    stack.PushRoot(root);
    Tintlore::ShaderParseSettings settings;
    settings.rendererKind = Tintlore::kParserRendererGLES3;
    settings.platformWords = {"gles3 "};

    Tintlore::ParserShader shader;
    scanner.BeginScan(reinterpret_cast<const char*>(data), size);
    const int result = Tintlore::Parse(scanner, shader, stack, settings);
    scanner.EndScan();
    // Turns a broken promise of the parser into a crash the fuzzer reports: the result lies in 0
    // to 2, the stack is back to the one root pushed above, and a nonzero result comes with a
    // recorded error.
    if (result < 0 || result > 2 || stack.Depth() != 1 || (result != 0 && !errors.HasErrors()))
        abort();
    return 0;
}
