/*
 * Turns shader text into tokens one call at a time, matching keywords without regard to case.
 * BeginScan copies the text, repeated NextToken calls walk it until TOKEN_END, and EndScan drops
 * the copy. What a word means depends on the current start condition, which the scanner switches
 * itself from the word table, so COLOR in a binding block is a vertex component and elsewhere a
 * command. Position, line, condition and the value of the latest token are shared by the scanning
 * methods, which move the position past what they consume. Messages go to the error set with the
 * current line, and a fatal one ends the scan.
 */
#include "Runtime/Tintlore/ShaderScanner.h"

#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <climits>
#include <cstring>

namespace Tintlore
{
namespace
{

// One bit per start condition, so a word rule can name several at once. The shifted values have to
// fit in 16 bits. SC_COLORMAT has no bit because NextToken hands that condition to
// ScanColorMaterial before any word lookup.
enum : uint16_t
{
    kMain = 1 << SC_MAIN, kTexEnv = 1 << SC_TEXENV, kFog = 1 << SC_FOG, kStencil = 1 << SC_STENCIL,
    // The binding, compare, mask and TexGen conditions last for about one operand. They are part
    // of kGeneral below so that a general word is still recognised there when the expected operand
    // does not follow.
    kTexGen = 1 << SC_TEXGEN, kBind = 1 << SC_BIND, kCmpFunc = 1 << SC_CMPFUNC, kColorMask = 1 << SC_COLORMASK,
    // General words; COLOR leaves out the binding block, where it names a vertex component.
    kGeneral = kMain | kTexGen | kBind | kCmpFunc | kColorMask,
    kGeneralNoBind = kGeneral & ~kBind,
    // Not part of kGeneral: inside a binding block or after ZTest these words come out as plain
    // identifiers.
    kTexProgram = kMain | kTexEnv,
};

// Marks a rule that leaves the condition alone. It is tested before the cast to ScanCondition, so
// it must differ from every real condition value.
constexpr int kStay = -1;

// One keyword as it reads in a set of conditions. The same word may have several rows with
// disjoint condition sets: ZERO is blend factor 0 in general text but stencil operation 1 in a
// stencil block.
struct WordRule
{
    // Must be written in upper case, since EqualsIgnoreCase folds only the scanned text; a
    // lower-case letter here would never match.
    const char* word;
    uint16_t conditions;
    int token;
    // Handed out as m_Value.intValue. It is 0 for words whose token says everything, and may be
    // negative, as for GLOBAL in a fog block.
    int value;
    // Condition in force from the next token on, or kStay.
    int nextCondition;
};

// Every keyword of every start condition; within one condition no word appears twice, so
// the order here only groups them.
const WordRule kWords[] = {
    // General words.
    {"PROPERTIES", kGeneral, PROPERTIES, 0, kStay},
    {"RANGE", kGeneral, RANGE, 0, kStay},
    {"BIND", kGeneral, BIND, 0, SC_BIND},
    {"BINDCHANNELS", kGeneral, BINDCHANNELS, 0, kStay},
    {"TAGS", kGeneral, TAGS, 0, kStay},
    {"LOD", kGeneral, LOD, 0, kStay},
    {"SHADER", kGeneral, SHADER, 0, kStay},
    {"SUBSHADER", kGeneral, SUBSHADER, 0, kStay},
    {"CATEGORY", kGeneral, CATEGORY, 0, kStay},
    {"FALLBACK", kGeneral, FALLBACK, 0, kStay},
    {"DEPENDENCY", kGeneral, DEPENDENCY, 0, kStay},
    {"CUSTOMEDITOR", kGeneral, CUSTOMEDITOR, 0, kStay},
    {"ON", kGeneral, TRUE, 0, kStay},
    {"TRUE", kGeneral, TRUE, 0, kStay},
    {"OFF", kGeneral, FALSE, 0, kStay},
    {"FALSE", kGeneral, FALSE, 0, kStay},
    {"SEPARATESPECULAR", kGeneral, SEPARATESPECULAR, 0, kStay},
    {"OFFSET", kGeneral, OFFSET, 0, kStay},
    {"NAME", kGeneral, NAME, 0, kStay},
    {"ZWRITE", kGeneral, ZWRITE, 0, kStay},
    {"ZTEST", kGeneral, ZTEST, 0, SC_CMPFUNC},
    {"ALPHATEST", kGeneral, ALPHATEST, 0, SC_CMPFUNC},
    {"FOG", kGeneral, FOG, 0, SC_FOG},
    {"STENCIL", kGeneral, STENCIL, 0, SC_STENCIL},
    {"COLORMASK", kGeneral, COLORMASK, 0, SC_COLORMASK},
    {"ALPHATOMASK", kGeneral, ALPHATOMASK, 0, kStay},
    {"CULL", kGeneral, CULL, 0, kStay},
    {"FRONT", kGeneral, VAL_CULL, 1, kStay},
    {"BACK", kGeneral, VAL_CULL, 2, kStay},
    {"MATERIAL", kGeneral, MATERIAL, 0, kStay},
    {"AMBIENT", kGeneral, AMBIENT, 0, kStay},
    {"DIFFUSE", kGeneral, DIFFUSE, 0, kStay},
    {"SPECULAR", kGeneral, SPECULAR, 0, kStay},
    {"EMISSION", kGeneral, EMISSION, 0, kStay},
    {"SHININESS", kGeneral, SHININESS, 0, kStay},
    {"BLEND", kGeneral, BLEND, 0, SC_MAIN},
    {"BLENDOP", kGeneral, BLENDOP, 0, SC_MAIN},
    {"COLORMATERIAL", kGeneral, COLORMATERIAL, 0, SC_COLORMAT},
    {"COLOR", kGeneralNoBind, COLOR, 0, kStay},
    {"LIGHTING", kGeneral, LIGHTING, 0, kStay},
    {"PASS", kGeneral, PASS, 0, SC_MAIN},
    {"GRABPASS", kGeneral, GRABPASS, 0, SC_MAIN},
    {"USEPASS", kGeneral, USEPASS, 0, SC_MAIN},
    {"PROGRAM", kGeneral, PROGRAM, 0, SC_MAIN},
    {"SUBPROGRAM", kGeneral, SUBPROGRAM, 0, SC_MAIN},
    {"GPUPROGRAMID", kGeneral, GPUPROGRAMID, 0, kStay},
    // Blend factors; the constant-colour factors have no device meaning here and map to one or zero.
    {"ZERO", kGeneral, VAL_BLEND, 0, kStay},
    {"ONE", kGeneral, VAL_BLEND, 1, kStay},
    {"DSTCOLOR", kGeneral, VAL_BLEND, 2, kStay},
    {"SRCCOLOR", kGeneral, VAL_BLEND, 3, kStay},
    {"ONEMINUSDSTCOLOR", kGeneral, VAL_BLEND, 4, kStay},
    {"SRCALPHA", kGeneral, VAL_BLEND, 5, kStay},
    {"ONEMINUSSRCCOLOR", kGeneral, VAL_BLEND, 6, kStay},
    {"DSTALPHA", kGeneral, VAL_BLEND, 7, kStay},
    {"ONEMINUSDSTALPHA", kGeneral, VAL_BLEND, 8, kStay},
    {"SRCALPHASATURATE", kGeneral, VAL_BLEND, 9, kStay},
    {"ONEMINUSSRCALPHA", kGeneral, VAL_BLEND, 10, kStay},
    {"CONSTANTCOLOR", kGeneral, VAL_BLEND, 1, kStay},
    {"CONSTANTALPHA", kGeneral, VAL_BLEND, 1, kStay},
    {"ONEMINUSCONSTANTCOLOR", kGeneral, VAL_BLEND, 0, kStay},
    {"ONEMINUSCONSTANTALPHA", kGeneral, VAL_BLEND, 0, kStay},
    // Blend operations.
    {"ADD", kGeneral, VAL_BLENDOP, 0, kStay},
    {"SUB", kGeneral, VAL_BLENDOP, 1, kStay},
    {"REVSUB", kGeneral, VAL_BLENDOP, 2, kStay},
    {"MIN", kGeneral, VAL_BLENDOP, 3, kStay},
    {"MAX", kGeneral, VAL_BLENDOP, 4, kStay},
    {"LOGICALCLEAR", kGeneral, VAL_BLENDOP, 5, kStay},
    {"LOGICALSET", kGeneral, VAL_BLENDOP, 6, kStay},
    {"LOGICALCOPY", kGeneral, VAL_BLENDOP, 7, kStay},
    {"LOGICALCOPYINVERTED", kGeneral, VAL_BLENDOP, 8, kStay},
    {"LOGICALNOOP", kGeneral, VAL_BLENDOP, 9, kStay},
    {"LOGICALINVERT", kGeneral, VAL_BLENDOP, 10, kStay},
    {"LOGICALAND", kGeneral, VAL_BLENDOP, 11, kStay},
    {"LOGICALNAND", kGeneral, VAL_BLENDOP, 12, kStay},
    {"LOGICALOR", kGeneral, VAL_BLENDOP, 13, kStay},
    {"LOGICALNOR", kGeneral, VAL_BLENDOP, 14, kStay},
    {"LOGICALXOR", kGeneral, VAL_BLENDOP, 15, kStay},
    {"LOGICALEQUIV", kGeneral, VAL_BLENDOP, 16, kStay},
    {"LOGICALANDREVERSE", kGeneral, VAL_BLENDOP, 17, kStay},
    {"LOGICALANDINVERTED", kGeneral, VAL_BLENDOP, 18, kStay},
    {"LOGICALORREVERSE", kGeneral, VAL_BLENDOP, 19, kStay},
    {"LOGICALORINVERTED", kGeneral, VAL_BLENDOP, 20, kStay},
    {"MULTIPLY", kGeneral, VAL_BLENDOP, 21, kStay},
    {"SCREEN", kGeneral, VAL_BLENDOP, 22, kStay},
    {"OVERLAY", kGeneral, VAL_BLENDOP, 23, kStay},
    {"DARKEN", kGeneral, VAL_BLENDOP, 24, kStay},
    {"LIGHTEN", kGeneral, VAL_BLENDOP, 25, kStay},
    {"COLORDODGE", kGeneral, VAL_BLENDOP, 26, kStay},
    {"COLORBURN", kGeneral, VAL_BLENDOP, 27, kStay},
    {"HARDLIGHT", kGeneral, VAL_BLENDOP, 28, kStay},
    {"SOFTLIGHT", kGeneral, VAL_BLENDOP, 29, kStay},
    {"DIFFERENCE", kGeneral, VAL_BLENDOP, 30, kStay},
    {"EXCLUSION", kGeneral, VAL_BLENDOP, 31, kStay},
    {"HSLHUE", kGeneral, VAL_BLENDOP, 32, kStay},
    {"HSLSATURATION", kGeneral, VAL_BLENDOP, 33, kStay},
    {"HSLCOLOR", kGeneral, VAL_BLENDOP, 34, kStay},
    {"HSLLUMINOSITY", kGeneral, VAL_BLENDOP, 35, kStay},
    // Texture and program words.
    {"SETTEXTURE", kTexProgram, SETTEXTURE, 0, SC_TEXENV},
    {"2D", kTexProgram, VAL_TEXDIM, 2, SC_TEXENV},
    {"3D", kTexProgram, VAL_TEXDIM, 3, SC_TEXENV},
    {"CUBE", kTexProgram, VAL_TEXDIM, 4, SC_TEXENV},
    {"RECT", kTexProgram, VAL_TEXDIM, 2, SC_TEXENV},
    {"ANY", kTexProgram, VAL_TEXDIM, 5, SC_TEXENV},
    {"FLOAT", kTexProgram, FLOAT, 0, kStay},
    {"INT", kTexProgram, FLOAT, 0, kStay},
    {"VECTOR", kTexProgram, VECTOR, 0, kStay},
    {"MATRIX", kTexProgram, MATRIX, 0, kStay},
    {"MATRIXHALF", kTexProgram, MATRIXHALF, 0, kStay},
    {"KEYWORDS", kTexProgram, KEYWORDS, 0, kStay},
    {"CONSTBUFFER", kTexProgram, CONSTBUFFER, 0, kStay},
    {"BINDCB", kTexProgram, BINDCB, 0, kStay},
    {"SETBUFFER", kTexProgram, SETBUFFER, 0, kStay},
    {"VECTORINT", kTexProgram, VECTORINT, 0, kStay},
    {"SCALARINT", kTexProgram, SCALARINT, 0, kStay},
    {"VECTORBOOL", kTexProgram, VECTORBOOL, 0, kStay},
    {"SCALARBOOL", kTexProgram, SCALARBOOL, 0, kStay},
    {"VECTORHALF", kTexProgram, VECTORHALF, 0, kStay},
    {"SCALARHALF", kTexProgram, SCALARHALF, 0, kStay},
    {"VECTORSHORT", kTexProgram, VECTORSHORT, 0, kStay},
    {"SCALARSHORT", kTexProgram, SCALARSHORT, 0, kStay},
    // Texture-block words.
    {"BIND", kTexEnv, BIND, 0, kStay},
    {"CONSTANTCOLOR", kTexEnv, CONSTANTCOLOR, 0, kStay},
    {"COMBINE", kTexEnv, COMBINE, 0, kStay},
    {"PREVIOUS", kTexEnv, VAL_COMBSRC, 0, kStay},
    {"TEXTURE", kTexEnv, VAL_COMBSRC, 1, kStay},
    {"CONSTANT", kTexEnv, VAL_COMBSRC, 2, kStay},
    {"PRIMARY", kTexEnv, VAL_COMBSRC, 3, kStay},
    {"ONE", kTexEnv, COMBINER_ONE, 0, kStay},
    {"QUAD", kTexEnv, QUAD, 0, kStay},
    {"DOUBLE", kTexEnv, DOUBLE, 0, kStay},
    {"LERP", kTexEnv, LERP, 0, kStay},
    {"DOT3", kTexEnv, DOT3, 0, kStay},
    {"DOT3RGBA", kTexEnv, DOT3RGBA, 0, kStay},
    {"LIGHTMAPMODE", kTexEnv, LIGHTMAPMODE, 0, kStay},
    {"TEXGEN", kTexEnv, TEXGEN, 0, SC_TEXGEN},
    // Fog words.
    {"COLOR", kFog, COLOR, 0, kStay},
    {"MODE", kFog, MODE, 0, kStay},
    {"DENSITY", kFog, DENSITY, 0, kStay},
    {"RANGE", kFog, RANGE, 0, kStay},
    {"OFF", kFog, VAL_FOGMODE, 0, kStay},
    {"LINEAR", kFog, VAL_FOGMODE, 1, kStay},
    {"EXP", kFog, VAL_FOGMODE, 2, kStay},
    {"EXP2", kFog, VAL_FOGMODE, 3, kStay},
    {"GLOBAL", kFog, VAL_FOGMODE, -1, kStay},
    // Stencil words.
    {"REF", kStencil, REF, 0, kStay},
    {"READMASK", kStencil, READMASK, 0, kStay},
    {"WRITEMASK", kStencil, WRITEMASK, 0, kStay},
    {"COMP", kStencil, COMP, 0, kStay},
    {"COMPFRONT", kStencil, COMPFRONT, 0, kStay},
    {"COMPBACK", kStencil, COMPBACK, 0, kStay},
    {"PASS", kStencil, STENCIL_PASS, 0, kStay},
    {"FAIL", kStencil, STENCIL_FAIL, 0, kStay},
    {"ZFAIL", kStencil, STENCIL_ZFAIL, 0, kStay},
    {"PASSFRONT", kStencil, PASSFRONT, 0, kStay},
    {"FAILFRONT", kStencil, FAILFRONT, 0, kStay},
    {"ZFAILFRONT", kStencil, ZFAILFRONT, 0, kStay},
    {"PASSBACK", kStencil, PASSBACK, 0, kStay},
    {"FAILBACK", kStencil, FAILBACK, 0, kStay},
    {"ZFAILBACK", kStencil, ZFAILBACK, 0, kStay},
    {"KEEP", kStencil, VAL_STENCILOP, 0, kStay},
    {"ZERO", kStencil, VAL_STENCILOP, 1, kStay},
    {"REPLACE", kStencil, VAL_STENCILOP, 2, kStay},
    {"INCRSAT", kStencil, VAL_STENCILOP, 3, kStay},
    {"DECRSAT", kStencil, VAL_STENCILOP, 4, kStay},
    {"INVERT", kStencil, VAL_STENCILOP, 5, kStay},
    {"INCRWRAP", kStencil, VAL_STENCILOP, 6, kStay},
    {"DECRWRAP", kStencil, VAL_STENCILOP, 7, kStay},
    // Compare functions: the stencil block keeps its condition, ZTest and AlphaTest return to the main one.
    {"NEVER", kStencil, VAL_CMP, 1, kStay},
    {"LESS", kStencil, VAL_CMP, 2, kStay},
    {"EQUAL", kStencil, VAL_CMP, 3, kStay},
    {"LEQUAL", kStencil, VAL_CMP, 4, kStay},
    {"GREATER", kStencil, VAL_CMP, 5, kStay},
    {"NOTEQUAL", kStencil, VAL_CMP, 6, kStay},
    {"GEQUAL", kStencil, VAL_CMP, 7, kStay},
    {"ALWAYS", kStencil, VAL_CMP, 8, kStay},
    {"NEVER", kCmpFunc, VAL_CMP, 1, SC_MAIN},
    {"LESS", kCmpFunc, VAL_CMP, 2, SC_MAIN},
    {"EQUAL", kCmpFunc, VAL_CMP, 3, SC_MAIN},
    {"LEQUAL", kCmpFunc, VAL_CMP, 4, SC_MAIN},
    {"GREATER", kCmpFunc, VAL_CMP, 5, SC_MAIN},
    {"NOTEQUAL", kCmpFunc, VAL_CMP, 6, SC_MAIN},
    {"GEQUAL", kCmpFunc, VAL_CMP, 7, SC_MAIN},
    {"ALWAYS", kCmpFunc, VAL_CMP, 8, SC_MAIN},
    // Vertex components of a binding block.
    {"VERTEX", kBind, VAL_CHANNEL, 0, SC_MAIN},
    {"COLOR", kBind, VAL_CHANNEL, 1, SC_MAIN},
    {"COLOR0", kBind, VAL_CHANNEL, 1, SC_MAIN},
    {"NORMAL", kBind, VAL_CHANNEL, 2, SC_MAIN},
    {"TEXCOORD", kBind, VAL_CHANNEL, 3, SC_MAIN},
    {"TEXCOORD0", kBind, VAL_CHANNEL, 4, SC_MAIN},
    {"TEXCOORD1", kBind, VAL_CHANNEL, 5, SC_MAIN},
    {"TEXCOORD2", kBind, VAL_CHANNEL, 6, SC_MAIN},
    {"TEXCOORD3", kBind, VAL_CHANNEL, 7, SC_MAIN},
    {"TEXCOORD4", kBind, VAL_CHANNEL, 8, SC_MAIN},
    {"TEXCOORD5", kBind, VAL_CHANNEL, 9, SC_MAIN},
    {"TEXCOORD6", kBind, VAL_CHANNEL, 10, SC_MAIN},
    {"TEXCOORD7", kBind, VAL_CHANNEL, 11, SC_MAIN},
    {"ATTR0", kBind, VAL_CHANNEL, 12, SC_MAIN},
    {"ATTR1", kBind, VAL_CHANNEL, 13, SC_MAIN},
    {"ATTR2", kBind, VAL_CHANNEL, 14, SC_MAIN},
    {"ATTR3", kBind, VAL_CHANNEL, 15, SC_MAIN},
    {"ATTR4", kBind, VAL_CHANNEL, 16, SC_MAIN},
    {"ATTR5", kBind, VAL_CHANNEL, 17, SC_MAIN},
    {"ATTR6", kBind, VAL_CHANNEL, 18, SC_MAIN},
    {"ATTR7", kBind, VAL_CHANNEL, 19, SC_MAIN},
    {"ATTR8", kBind, VAL_CHANNEL, 20, SC_MAIN},
    {"ATTR9", kBind, VAL_CHANNEL, 21, SC_MAIN},
    {"ATTR10", kBind, VAL_CHANNEL, 22, SC_MAIN},
    {"ATTR11", kBind, VAL_CHANNEL, 23, SC_MAIN},
    {"ATTR12", kBind, VAL_CHANNEL, 24, SC_MAIN},
    {"ATTR13", kBind, VAL_CHANNEL, 25, SC_MAIN},
    {"ATTR14", kBind, VAL_CHANNEL, 26, SC_MAIN},
    {"ATTR15", kBind, VAL_CHANNEL, 27, SC_MAIN},
    // TexGen modes.
    {"SPHEREMAP", kTexGen, VAL_TEXGEN, 0, SC_TEXENV},
    {"EYELINEAR", kTexGen, VAL_TEXGEN, 0, SC_TEXENV},
    {"CUBEREFLECT", kTexGen, VAL_TEXGEN, 0, SC_TEXENV},
    {"CUBENORMAL", kTexGen, VAL_TEXGEN, 0, SC_TEXENV},
    {"OBJECTLINEAR", kTexGen, VAL_TEXGEN, 0, SC_TEXENV},
};

// These tests cover ASCII only and ignore the locale. Peek's -1 fails them all, which is what
// stops the loops over word and digit runs at the end of the text.
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// '#' counts as a word character so that directives such as #line arrive as a single run, which
// NextToken checks before the keyword lookup.
bool IsWordStart(int c) { return IsLetter(c) || c == '_' || c == '#'; }
bool IsWordChar(int c) { return IsWordStart(c) || IsDigit(c); }
int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// True only if the whole word matches, not just its start. For the text "On" against "ONE" the
// loop passes both letters, then word[2] is 'E' rather than 0 and the result is false.
bool EqualsIgnoreCase(const char* text, size_t length, const char* word)
{
    size_t i = 0;
    // The test for word[i] == 0 comes first so that text longer than the word stops at its
    // terminator instead of reading past it.
    for (; i < length; ++i)
        if (word[i] == 0 || Upper(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return word[i] == 0;
}

// Checks the length against what is left of the text before comparing, so it can be called close
// to the end. What follows the prefix is not looked at.
bool HasPrefixIgnoreCase(const char* text, size_t available, const char* word)
{
    size_t length = std::strlen(word);
    return length <= available && EqualsIgnoreCase(text, length, word);
}

// Linear search that returns the first row matching both condition and spelling. The result does
// not depend on row order as long as no word appears twice within one condition, so keep that true
// when adding rows. Returns null for an ordinary identifier.
const WordRule* FindWord(const char* text, size_t length, ScanCondition condition)
{
    for (const WordRule& rule : kWords)
        if ((rule.conditions & (1u << condition)) && EqualsIgnoreCase(text, length, rule.word))
            return &rule;
    return nullptr;
}

// Returns the bit of one mask letter, 0 for the digit '0', which is a valid mask character that
// sets nothing, and -1 for anything else. Callers therefore test for >= 0, not for non-zero.
int ColorMaskBit(int c)
{
    switch (Upper(c))
    {
        case 'A': return 1;
        case 'B': return 2;
        case 'G': return 4;
        case 'R': return 8;
        case '0': return 0;
        default: return -1;
    }
}

} // namespace

// Reads without moving. Going through unsigned char keeps bytes above 127 positive, so -1 can only
// mean the end of the text.
int ShaderScanner::Peek(size_t ahead) const
{
    size_t at = m_Pos + ahead;
    return at < m_End ? static_cast<unsigned char>(m_Buffer[at]) : -1;
}

// Starts a scan over a private copy, so the caller's text is not needed afterwards. Position,
// line, condition and value are all reset, but the error set is not cleared here.
void ShaderScanner::BeginScan(const char* text, size_t length)
{
    // Two NUL marks after the text, as the end-of-buffer guard the reading relies on.
    m_Buffer.assign(text, text + length);
    m_Buffer.push_back(0);
    m_Buffer.push_back(0);
    m_Pos = 0;
    // Counts the text without the two marks, so Peek gives -1 there rather than 0. The marks still
    // make the element at m_End addressable, which ScanWord needs when a blank is the last
    // character.
    m_End = length;
    m_Line = 1;
    m_Condition = SC_MAIN;
    m_Ended = false;
    m_Value = TokenValue();
}

// Ends the scan; with m_Ended set, a later NextToken returns TOKEN_END without touching the
// emptied buffer. m_Line is kept, so a message reported after this still carries the last line
// reached.
void ShaderScanner::EndScan()
{
    // Swapping with an empty vector releases the storage, whereas clear() would keep the capacity.
    std::vector<char>().swap(m_Buffer);
    m_Pos = m_End = 0;
    m_Condition = SC_MAIN;
    m_Ended = true;
    m_Value = TokenValue();
}

// Uses the line the scanner has reached, which is that of the last token read, not necessarily the
// one where the faulty construct began. The final false marks the message as an error and not a
// warning.
void ShaderScanner::ReportParseError(const char* message)
{
    m_Errors.Add(std::string("Parse error: ") + message, m_Line, false);
}

// Reports and stops for good: m_Ended makes all further NextToken calls return TOKEN_END until the
// next BeginScan.
int ShaderScanner::Fail(const char* message)
{
    ReportParseError(message);
    m_Ended = true;
    return TOKEN_END;
}

// Each pass of the loop either skips something (blanks, line breaks, comments, directives) and
// continues, or returns a token. The order of the tests matters: comments come before the
// single-character fallback that would return '/', and words before numbers.
int ShaderScanner::NextToken()
{
    // The value belongs to one token only, so a caller must take text, number or intValue before
    // asking for the next.
    m_Value = TokenValue();
    while (!m_Ended)
    {
        if (m_Pos >= m_End)
        {
            m_Ended = true;
            break;
        }
        if (m_Condition == SC_COLORMAT)
        {
            int token = ScanColorMaterial();
            // TOKEN_END here means that one character was skipped, not that the text has ended;
            // the test at the top of the loop decides that.
            if (token != TOKEN_END)
                return token;
            continue;
        }

        const int c = Peek();
        const char* at = &m_Buffer[m_Pos];
        if (c == ' ' || c == '\t')
        {
            ++m_Pos;
            continue;
        }
        if (c == '\r' || c == '\n')
        {
            const int next = Peek(1);
            // CR LF and LF CR pairs count as one line break, while LF LF takes two passes and
            // counts as two.
            m_Pos += (next == (c == '\r' ? '\n' : '\r')) ? 2 : 1;
            ++m_Line;
            continue;
        }
        if (c == '/' && Peek(1) == '/')
        {
            // Stops in front of the line break, so that the branch above consumes and counts it.
            while (m_Pos < m_End && Peek() != '\r' && Peek() != '\n')
                ++m_Pos;
            continue;
        }
        if (c == '/' && Peek(1) == '*')
        {
            if (!SkipBlockComment())
                return TOKEN_END;
            continue;
        }

        if (IsWordStart(c))
        {
            size_t run = 0;
            while (IsWordChar(Peek(run)))
                ++run;
            // Other words starting with '#' fall through to ScanWord and, having no row in the
            // table, become identifiers.
            if (c == '#')
            {
                if (EqualsIgnoreCase(at, run, "#LINE"))
                {
                    m_Pos += run;
                    if (!ReadLineDirective())
                        return TOKEN_END;
                    continue;
                }
                if (EqualsIgnoreCase(at, run, "#WARNING") || EqualsIgnoreCase(at, run, "#ERROR"))
                {
                    const bool isWarning = Upper(at[1]) == 'W';
                    m_Pos += run;
                    if (!ReadMessageDirective(isWarning))
                        return TOKEN_END;
                    continue;
                }
            }
            return ScanWord(run);
        }

        // Numbers: -?([0-9]+\.?[0-9]*|\.[0-9]+)
        size_t numberLength = 0;
        {
            // Measures the number without consuming it, since a word may still win below. "-.5"
            // gives 3 and "3." gives 2; a lone "-" or "." gives 0 and is returned as a single
            // character.
            size_t i = (c == '-') ? 1 : 0;
            if (IsDigit(Peek(i)))
            {
                while (IsDigit(Peek(i)))
                    ++i;
                if (Peek(i) == '.')
                    ++i;
                while (IsDigit(Peek(i)))
                    ++i;
                numberLength = i;
            }
            else if (Peek(i) == '.' && IsDigit(Peek(i + 1)))
            {
                i += 1;
                while (IsDigit(Peek(i)))
                    ++i;
                numberLength = i;
            }
        }
        if (IsDigit(c))
        {
            // Words that start with a digit win over a number of the same length or shorter.
            if ((m_Condition == SC_MAIN || m_Condition == SC_TEXENV) && (c == '2' || c == '3') &&
                Upper(Peek(1)) == 'D' && numberLength <= 2)
                return ScanWord(2);
            // '0' is both a mask and a digit, so the longer match wins and a tie goes to the mask.
            // "0" has mask length 1 and number length 1 and becomes a mask with no bits; "0.5" has
            // 1 against 3 and stays a number.
            if (m_Condition == SC_COLORMASK && c == '0')
            {
                size_t mask = 0;
                while (ColorMaskBit(Peek(mask)) >= 0)
                    ++mask;
                if (mask >= numberLength)
                    return ScanWord(mask);
            }
        }
        if (numberLength > 0)
            return ScanNumber(numberLength);

        // Takes a name or an attribute with arguments, such as [_Color], as one token without its
        // brackets: ']' is found at i = 7, so 6 characters are kept and 8 consumed. Without a
        // closing bracket, or with another character in between, nothing is consumed here and '['
        // is returned on its own.
        if (c == '[' && IsWordStart(Peek(1)))
        {
            size_t i = 2;
            for (int d = Peek(i); IsWordChar(d) || d == ' ' || d == '\t' || d == '(' || d == ')' || d == ',' || d == '.'; d = Peek(i))
                ++i;
            if (Peek(i) == ']')
            {
                m_Value.text.assign(at + 1, i - 1);
                m_Pos += i + 1;
                return BRACKETED;
            }
        }
        if (c == '"')
        {
            // A string runs to the next quote, has no escapes and may span lines, hence the line
            // count below. If no quote follows, the opening one is returned as a plain character.
            const void* close = std::memchr(at + 1, '"', m_End - m_Pos - 1);
            if (close)
            {
                const char* end = static_cast<const char*>(close);
                m_Value.text.assign(at + 1, end);
                for (char ch : m_Value.text)
                    if (ch == '\n')
                        ++m_Line;
                m_Pos += (end - at) + 1;
                return STRING;
            }
        }
        // Closing one of these blocks restores the main words. No nesting depth is kept, so the
        // first '}' does it.
        if (c == '}' && (m_Condition == SC_TEXENV || m_Condition == SC_FOG || m_Condition == SC_STENCIL))
            m_Condition = SC_MAIN;
        // Punctuation and any character not matched above is its own token code.
        ++m_Pos;
        return c;
    }
    return TOKEN_END;
}

// Consumes the next run characters as a mask, keyword or identifier, in that order. The caller
// must have checked that this many characters remain.
int ShaderScanner::ScanWord(size_t run)
{
    const char* at = &m_Buffer[m_Pos];
    if (m_Condition == SC_COLORMASK)
    {
        // A run made only of mask letters is the mask word; a longer word is an identifier or keyword.
        size_t mask = 0;
        int bits = 0;
        // "RGB" collects 8 | 4 | 2 = 14 and "RGBA" 15. "Back" stops at 'c' with mask = 2 and run =
        // 4, so it goes on to the keyword lookup.
        while (mask < run && ColorMaskBit(at[mask]) >= 0)
            bits |= ColorMaskBit(at[mask++]);
        if (mask == run)
        {
            m_Pos += run;
            m_Value.intValue = bits;
            m_Condition = SC_MAIN;
            return VAL_COLORMASK;
        }
    }

    if (const WordRule* rule = FindWord(at, run, m_Condition))
    {
        int value = rule->value;
        m_Pos += run;
        // A combiner source followed by exactly one blank and ALPHA is a single token: "texture
        // alpha" gives 1 + 4 = 5. The plain sources use 0 to 3, so the added 4 cannot collide with
        // them.
        if (rule->token == VAL_COMBSRC && Peek() == ' ' && HasPrefixIgnoreCase(&m_Buffer[m_Pos + 1], m_End - m_Pos - 1, "ALPHA"))
        {
            m_Pos += 6;
            value += 4;
        }
        // Switching here makes the change apply to the next word. In "ZTest LEqual" the first word
        // selects SC_CMPFUNC, where LEQUAL is found with value 4 and leads back to SC_MAIN.
        if (rule->nextCondition != kStay)
            m_Condition = static_cast<ScanCondition>(rule->nextCondition);
        m_Value.intValue = value;
        return rule->token;
    }
    // Identifiers keep their original spelling and leave the condition as it is.
    m_Value.text.assign(at, run);
    m_Pos += run;
    return IDENTIFIER;
}

// Converts a length already measured by NextToken and does not check the characters again. The
// arithmetic is done in double and narrowed once at the end, with '.' as the decimal point
// whatever the locale: "-12.25" builds 12, adds 2 * 0.1 and 5 * 0.01, then is negated.
int ShaderScanner::ScanNumber(size_t length)
{
    const char* at = &m_Buffer[m_Pos];
    size_t i = 0;
    const bool negative = at[0] == '-';
    if (negative)
        ++i;
    double value = 0.0;
    for (; i < length && IsDigit(at[i]); ++i)
        value = value * 10.0 + (at[i] - '0');
    if (i < length && at[i] == '.')
        ++i;
    double weight = 0.1;
    for (; i < length; ++i, weight *= 0.1)
        value += (at[i] - '0') * weight;
    m_Value.number = static_cast<float>(negative ? -value : value);
    m_Pos += length;
    return NUMBER;
}

bool ShaderScanner::SkipBlockComment()
{
    m_Pos += 2;
    int depth = 1;
    while (depth > 0)
    {
        if (m_Pos >= m_End)
        {
            Fail("Block comment not closed (EOF in comment)");
            return false;
        }
        const int c = Peek();
        if (c == '/' && Peek(1) == '*')
        {
            ++depth;
            m_Pos += 2;
        }
        else if (c == '*' && Peek(1) == '/')
        {
            --depth;
            m_Pos += 2;
        }
        else
        {
            if (c == '\n')
                ++m_Line;
            else if (c == '\r')
            {
                ++m_Line;
                // Steps over the LF of a CR LF pair so that it is not counted a second time.
                if (Peek(1) == '\n')
                    ++m_Pos;
            }
            ++m_Pos;
        }
    }
    return true;
}

bool ShaderScanner::ReadLineDirective()
{
    // 64 bits leave room for one more digit after the clamp to INT_MAX, so the multiplication
    // cannot overflow before the next check.
    int64_t value = 0;
    int digits = 0;
    for (;;)
    {
        if (m_Pos >= m_End)
        {
            Fail("EOF in #LINE directive");
            return false;
        }
        const int c = Peek();
        ++m_Pos;
        if (c == ' ' || c == '\t')
            continue;
        if (IsDigit(c) && digits < 255)
        {
            // Saturate: a directive of hundreds of digits must not overflow the line counter.
            value = value * 10 + (c - '0');
            if (value > INT_MAX)
                value = INT_MAX;
            ++digits;
            continue;
        }
        break;
    }
    m_Line = static_cast<int>(value);
    return true;
}

// Records the rest of the line as a message. A recorded #error does not stop the scan; false is
// returned only when the message is empty or no line break follows it.
bool ShaderScanner::ReadMessageDirective(bool isWarning)
{
    const char* notTerminated = isWarning ? "#warning not terminated" : "#error not terminated";
    while (Peek() == ' ' || Peek() == '\t')
        ++m_Pos;
    if (m_Pos >= m_End || Peek() == '\r' || Peek() == '\n')
    {
        Fail(notTerminated);
        return false;
    }
    const size_t start = m_Pos;
    while (m_Pos < m_End && Peek() != '\r' && Peek() != '\n')
        ++m_Pos;
    if (m_Pos >= m_End)
    {
        Fail(notTerminated);
        return false;
    }
    // Added as written, without the "Parse error: " prefix that ReportParseError would put in
    // front.
    m_Errors.Add(std::string(&m_Buffer[start], m_Pos - start), m_Line, isWarning);
    ++m_Pos; // the ending CR or LF, not counted as a line
    return true;
}

// Looks for one of two words at the current position and otherwise drops a single character, so
// blanks, comments and braces are passed over until a match. If neither word turns up, NextToken
// runs to the end of the text.
int ShaderScanner::ScanColorMaterial()
{
    const char* at = &m_Buffer[m_Pos];
    const size_t available = m_End - m_Pos;
    if (HasPrefixIgnoreCase(at, available, "AMBIENTANDDIFFUSE"))
    {
        // The steps of 17 and 8 are the lengths of the two words and must change with them.
        m_Pos += 17;
        m_Value.intValue = 2;
    }
    else if (HasPrefixIgnoreCase(at, available, "EMISSION"))
    {
        m_Pos += 8;
        m_Value.intValue = 1;
    }
    else
    {
        ++m_Pos; // anything else, line breaks included, is skipped uncounted
        return TOKEN_END;
    }
    m_Condition = SC_MAIN;
    return VAL_COLORMAT;
}

} // namespace Tintlore
