#pragma once
// ShaderScanner: turns one Tintlore shader text into grammar tokens.
//
// Keywords match without regard to case and only when no longer identifier matches; nine start
// conditions give the same word different meanings inside Fog, Stencil, SetTexture, BindChannels
// and the like. The scanner follows the current line for every message, reads the #LINE,
// #warning and #error directives and skips nested block comments. Its own failures are recorded
// as "Parse error: %s" in the error set and end the scan (NextToken answers 0 from then on).
// One scan per object; main thread of the parse.
#include <cstdint>
#include <string>
#include <vector>

class ShaderErrorSet;

namespace Tintlore
{

// Token codes: end of input is 0, single characters are their own code, the rest start above
// the character range.
enum ShaderToken : int
{
    TOKEN_END = 0,
    FIRST_WORD_TOKEN = 258,
    PROPERTIES = FIRST_WORD_TOKEN, RANGE, BIND, BINDCHANNELS, TAGS, LOD, SHADER, SUBSHADER, CATEGORY,
    FALLBACK, DEPENDENCY, CUSTOMEDITOR, TRUE, FALSE, SEPARATESPECULAR, OFFSET, NAME, ZWRITE, ZTEST,
    ALPHATEST, FOG, STENCIL, COLORMASK, ALPHATOMASK, CULL, MATERIAL, AMBIENT, DIFFUSE, SPECULAR,
    EMISSION, SHININESS, BLEND, BLENDOP, COLORMATERIAL, COLOR, LIGHTING, PASS, GRABPASS, USEPASS,
    PROGRAM, SUBPROGRAM, GPUPROGRAMID,
    SETTEXTURE, FLOAT, VECTOR, MATRIX, MATRIXHALF, KEYWORDS, CONSTBUFFER, BINDCB, SETBUFFER,
    VECTORINT, SCALARINT, VECTORBOOL, SCALARBOOL, VECTORHALF, SCALARHALF, VECTORSHORT, SCALARSHORT,
    CONSTANTCOLOR, COMBINE, COMBINER_ONE, QUAD, DOUBLE, LERP, DOT3, DOT3RGBA, LIGHTMAPMODE, TEXGEN,
    MODE, DENSITY,
    REF, READMASK, WRITEMASK, COMP, COMPFRONT, COMPBACK, STENCIL_PASS, STENCIL_FAIL, STENCIL_ZFAIL,
    PASSFRONT, FAILFRONT, ZFAILFRONT, PASSBACK, FAILBACK, ZFAILBACK,
    IDENTIFIER, STRING, BRACKETED, NUMBER,
    VAL_CHANNEL, VAL_CMP, VAL_FOGMODE, VAL_STENCILOP, VAL_COLORMASK, VAL_CULL, VAL_BLEND, VAL_BLENDOP,
    VAL_COLORMAT, VAL_COMBSRC, VAL_TEXDIM, VAL_TEXGEN,
    LAST_TOKEN = VAL_TEXGEN
};
static_assert(LAST_TOKEN - FIRST_WORD_TOKEN + 1 == 102, "the scanner hands the grammar 102 tokens");

enum ScanCondition : int
{
    SC_MAIN, SC_TEXENV, SC_FOG, SC_COLORMAT, SC_STENCIL, SC_TEXGEN, SC_BIND, SC_CMPFUNC, SC_COLORMASK,
    kScanConditionCount
};

// The value of the last token: intValue for enumerated values, number for NUMBER, text for
// IDENTIFIER, STRING and BRACKETED.
struct TokenValue
{
    int32_t intValue = 0;
    float number = 0.0f;
    std::string text;
};

class ShaderScanner
{
public:
    explicit ShaderScanner(ShaderErrorSet& errors) : m_Errors(errors) {}

    void BeginScan(const char* text, size_t length);
    int NextToken();
    void EndScan();

    const TokenValue& Value() const { return m_Value; }
    int Line() const { return m_Line; }
    ScanCondition Condition() const { return m_Condition; }

    // Records "Parse error: <message>" at the current line; the grammar reports through here too.
    void ReportParseError(const char* message);
    ShaderErrorSet& Errors() { return m_Errors; }

private:
    int ScanWord(size_t runLength);
    int ScanNumber(size_t length);
    bool SkipBlockComment();
    bool ReadLineDirective();
    bool ReadMessageDirective(bool isWarning);
    int ScanColorMaterial();
    int Fail(const char* message);

    int Peek(size_t ahead = 0) const;

    ShaderErrorSet& m_Errors;
    std::vector<char> m_Buffer;
    size_t m_Pos = 0;
    size_t m_End = 0;
    int m_Line = 1;
    ScanCondition m_Condition = SC_MAIN;
    bool m_Ended = true;
    TokenValue m_Value;
};

} // namespace Tintlore
