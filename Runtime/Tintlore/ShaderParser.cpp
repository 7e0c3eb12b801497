/*
 * Turns a shader text into a ParserShader by pulling tokens from the scanner and filling in
 * sub-shaders, passes and programs as it goes. Parse builds one Grammar, whose m_Token is the next
 * token not yet consumed; a parsing method returns with it on the first token it did not take.
 * State commands write to the top of the scope stack, and a pass copies that top when its braces
 * close. Program blocks travel separately, through m_Slots, until a pass takes them. A syntax
 * error is thrown to Parse, which restores the stack and returns a code.
 */
#include "Runtime/Tintlore/ShaderParser.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"
#include "Runtime/Tintlore/ShaderScanner.h"

#include <climits>
#include <cmath>
#include <cstring>

// A hand-written recursive-descent reading of the shader grammar. It accepts the language of
// the LALR(1) tables the format was defined with: every list is read left to right with one
// token of lookahead, and actions run in the order the reductions would.
//
// Sections: values; properties; state commands; SetTexture; programs; shader, subshader, pass.

namespace Tintlore
{
namespace
{

// Carries the result code from the point of failure to Parse. SyntaxError and ParseCategory throw
// it, always below ParseShader, so it does not leave this file.
struct ParseAbort
{
    int code;
};

// Entries the LALR stack holds at the shader's item list, and those each open Category adds
// (the keyword, the brace, the scope action, the state list, the item list). Category nesting
// is the only way a text grows the stack without bound.
constexpr int kShaderItemsStackEntries = 8;
// The first Category needs 8 + 5 = 13 entries and one nested in it 18. Siblings do not add up,
// because ParseCategory lowers the depth again on leaving.
constexpr int kCategoryStackEntries = 5;

// Changes a to z only, whatever the locale; bytes above 127 pass through, so UTF-8 text stays
// intact.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Truncation toward zero that stays defined for numbers far outside int32.
int32_t ToInt(float value)
{
    // NaN is unequal to itself. It would fail both range tests below and reach a cast that is
    // undefined for it.
    if (!(value == value))
        return 0;
    // The literal rounds to 2147483648.0f, so the test covers that value too; the largest float
    // below it, 2147483520, still reaches the cast. 3e9 gives INT_MAX and -3.7 gives -3.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

// Parsed values keep this index in place of the property's name; a literal FloatValue carries -1
// there.
int32_t PropertyIndex(const std::string& name)
{
    FastPropertyName property;
    property.Init(name.c_str());
    return property.index;
}

// Reads one text. It holds references to the scanner, shader, stack and settings, so these must
// outlive it. The error set is the one the scanner exposes, so messages from both end up in one
// place.
class Grammar
{
public:
    Grammar(ShaderScanner& scanner, ParserShader& shader, ParserStateStack& stack, const ShaderParseSettings& settings)
        : m_Scanner(scanner), m_Errors(scanner.Errors()), m_Shader(shader), m_Stack(stack), m_Settings(settings)
    {
    }

    void ParseShader();
    void DropPrograms()
    {
        // Slots outlast the Program block that filled them, since a pass collects them only at its
        // closing brace. This frees those that no pass took.
        for (auto& slot : m_Slots)
            slot.reset();
    }

private:
    // ---- tokens
    void Next()
    {
        // Replaces both the token and its value, so whatever is needed from the current token must
        // be taken before this call.
        m_Token = m_Scanner.NextToken();
        m_Value = m_Scanner.Value();
    }
    // Does not return, so code after a failed check may assume the token matched, and a function
    // may end in this call without a return value.
    [[noreturn]] void SyntaxError()
    {
        m_Scanner.ReportParseError("syntax error");
        throw ParseAbort{kParseSyntaxError};
    }
    void Expect(int token)
    {
        // A match reads the following token at once. After the shader's last brace the lookahead
        // is therefore already TOKEN_END, which ParseShader checks.
        if (m_Token != token)
            SyntaxError();
        Next();
    }
    std::string ExpectText(int token)
    {
        if (m_Token != token)
            SyntaxError();
        // Moved out before Next overwrites m_Value; the other order would return the following
        // token's text.
        std::string text = std::move(m_Value.text);
        Next();
        return text;
    }
    float ExpectNumber()
    {
        if (m_Token != NUMBER)
            SyntaxError();
        const float number = m_Value.number;
        Next();
        return number;
    }
    int ExpectInt(int token)
    {
        if (m_Token != token)
            SyntaxError();
        const int value = m_Value.intValue;
        Next();
        return value;
    }
    // Warn and Error add an entry and let parsing go on; only SyntaxError and the depth check stop
    // it. The line is the scanner's at the time of the call, when the lookahead has already been
    // read, so it can lie past the construct concerned.
    void Warn(const std::string& text) { m_Errors.Add(text, m_Scanner.Line(), true); }
    void Error(const std::string& text) { m_Errors.Add(text, m_Scanner.Line(), false); }
    // Refers to the innermost scope. Fetch it again after a Push or Pop instead of keeping the
    // reference.
    ParserRenderState& State() { return m_Stack.Top().renderState; }

    // ---- values
    FloatValue ParseFloatValue();
    FloatValue ParseEnumValue(int valueToken);
    FloatValue ParseBoolValue();
    VectorValue ParseColorValue();
    void ParseVectorLiteral(float out[4]);

    // ---- properties
    void ParseProperties(ParserPropertyList& properties);
    void ParseTextureOptions();

    // ---- state commands
    void ParseStateList();
    bool ParseCommand();
    ParserTagMap ParseTagList();
    void ParseFogList();
    void ParseMaterialList();
    void ParseStencilList();

    // ---- SetTexture
    std::vector<ParserTexEnv> ParseSetTextureList();
    uint32_t ParseCombiner();
    int ParseCombinerSource();
    uint32_t ParseCombinerScale();

    // ---- programs
    void ParseProgram();
    std::unique_ptr<ParserSubProgramList> ParseSubProgramList();
    void ParseSubProgramBody(ParserSubProgram* record);

    // ---- shader, subshader, pass
    void ParseShaderItems();
    void ParseCategory();
    void ParseSubShader();
    std::unique_ptr<ParserBasePass> ParsePassBlock();

    ShaderScanner& m_Scanner;
    ShaderErrorSet& m_Errors;
    ParserShader& m_Shader;
    ParserStateStack& m_Stack;
    const ShaderParseSettings& m_Settings;
    int m_Token = 0;
    TokenValue m_Value;
    // Indexed by program kind, as in ParseProgram's name table. Slot 0 stays empty because 0
    // stands for an unknown kind there.
    std::unique_ptr<ParserSubProgramList> m_Slots[kProgramKindCount];
    // Number of Category blocks now open. An abort leaves it raised, which does not matter because
    // Parse uses each Grammar for one text.
    int m_CategoryDepth = 0;
};

// ---------------------------------------------------------------------------------------- values

FloatValue Grammar::ParseFloatValue()
{
    // A number is stored with index -1, so 2.5 gives {2.5, -1}; a bracketed name is stored as 0
    // with the property's index. Any other token ends in ExpectText's syntax error.
    if (m_Token == NUMBER)
        return FloatValue{ExpectNumber(), -1};
    return FloatValue{0.0f, PropertyIndex(ExpectText(BRACKETED))};
}

FloatValue Grammar::ParseEnumValue(int valueToken)
{
    // valueToken is the class of words allowed here, such as VAL_CMP or VAL_BLEND. The word's
    // integer is kept as a float so that constants and property references share one type.
    if (m_Token == valueToken)
        return FloatValue{static_cast<float>(ExpectInt(valueToken)), -1};
    return FloatValue{0.0f, PropertyIndex(ExpectText(BRACKETED))};
}

FloatValue Grammar::ParseBoolValue()
{
    if (m_Token == TRUE || m_Token == FALSE)
    {
        // Decided before Next, which replaces m_Token.
        const float value = m_Token == TRUE ? 1.0f : 0.0f;
        Next();
        return FloatValue{value, -1};
    }
    return FloatValue{0.0f, PropertyIndex(ExpectText(BRACKETED))};
}

VectorValue Grammar::ParseColorValue()
{
    VectorValue color;
    // One property can supply the whole colour; then only the name is set and the four components
    // keep their defaults.
    if (m_Token == BRACKETED)
    {
        color.name = PropertyIndex(ExpectText(BRACKETED));
        return color;
    }
    Expect('(');
    color.x = ParseFloatValue();
    Expect(',');
    color.y = ParseFloatValue();
    Expect(',');
    color.z = ParseFloatValue();
    // Alpha is optional: (1, 0, 0) gets w = 1. Each component may itself be a number or a
    // bracketed property.
    if (m_Token == ',')
    {
        Next();
        color.w = ParseFloatValue();
    }
    else
        color.w = FloatValue{1.0f, -1};
    Expect(')');
    return color;
}

void Grammar::ParseVectorLiteral(float out[4])
{
    // Takes plain numbers only, unlike ParseColorValue, so a property's default cannot refer to
    // another property. A missing fourth number becomes 1: (0, 0, 0) is read as 0, 0, 0, 1.
    Expect('(');
    out[0] = ExpectNumber();
    Expect(',');
    out[1] = ExpectNumber();
    Expect(',');
    out[2] = ExpectNumber();
    out[3] = 1.0f;
    if (m_Token == ',')
    {
        Next();
        out[3] = ExpectNumber();
    }
    Expect(')');
}

// ------------------------------------------------------------------------------------ properties

void Grammar::ParseProperties(ParserPropertyList& properties)
{
    Next(); // PROPERTIES
    Expect('{');
    // An entry opens with an attribute or directly with its name. Attributes with no name after
    // them fail at ExpectText(IDENTIFIER); an empty block is accepted.
    while (m_Token == BRACKETED || m_Token == IDENTIFIER)
    {
        std::vector<std::string> attributes;
        while (m_Token == BRACKETED)
            attributes.push_back(ExpectText(BRACKETED));
        const std::string name = ExpectText(IDENTIFIER);
        Expect('(');
        const std::string description = ExpectText(STRING);
        Expect(',');
        // Kept because the type word is used twice: for the arguments that follow it, and for the
        // form of the default after the equals sign.
        const int type = m_Token;
        float range[2] = {0, 0};
        int dimension = 0;
        switch (type)
        {
            case COLOR:
            case FLOAT:
            case VECTOR: Next(); break;
            case RANGE:
                Next();
                Expect('(');
                range[0] = ExpectNumber();
                Expect(',');
                range[1] = ExpectNumber();
                Expect(')');
                break;
            case VAL_TEXDIM: dimension = ExpectInt(VAL_TEXDIM); break;
            default: SyntaxError();
        }
        Expect(')');
        Expect('=');
        float value[4] = {0, 0, 0, 0};
        // A FLOAT whose default opens with a parenthesis becomes a vector property, so (1, 2, 3)
        // is stored as 1, 2, 3, 1.
        if (type == COLOR || type == VECTOR || (type == FLOAT && m_Token == '('))
        {
            ParseVectorLiteral(value);
            if (type == COLOR)
                AddColorProperty(properties, name, description, attributes, value);
            else
                AddVectorProperty(properties, name, description, attributes, value);
        }
        else if (type == FLOAT)
            AddFloatProperty(properties, name, description, attributes, ExpectNumber());
        else if (type == RANGE)
            AddRangeProperty(properties, name, description, attributes, ExpectNumber(), range[0], range[1]);
        else
        {
            // Only VAL_TEXDIM gets this far, since the switch above rejects other types. The
            // option block after the default name may be left out.
            ParserTextureDefault texture;
            texture.name = ExpectText(STRING);
            texture.dimension = dimension;
            if (m_Token == '{')
            {
                Next();
                ParseTextureOptions();
                Expect('}');
            }
            AddTextureProperty(properties, name, description, attributes, texture);
        }
    }
    Expect('}');
}

void Grammar::ParseTextureOptions()
{
    // None of these options changes the property; TEXGEN and MATRIX leave a warning, the other two
    // pass silently. The first token that is no option goes back to ParseProperties, which expects
    // the closing brace.
    for (;;)
    {
        switch (m_Token)
        {
            case VAL_TEXDIM: Next(); break; // the property's own dimension wins
            case TEXGEN:
                Next();
                ExpectInt(VAL_TEXGEN);
                Warn("Fixed function TexGen used; it doesn't do anything now");
                break;
            case MATRIX:
            {
                Next();
                const std::string matrix = ExpectText(BRACKETED);
                Warn(FormatToString("Fixed function texture matrix '%s' used; they don't do anything now", matrix.c_str()));
                break;
            }
            case LIGHTMAPMODE: Next(); break;
            default: return;
        }
    }
}

// -------------------------------------------------------------------------------- state commands

void Grammar::ParseStateList()
{
    // Works because ParseCommand leaves the token alone when it returns false. An empty list is
    // valid.
    while (ParseCommand())
    {
    }
}

ParserTagMap Grammar::ParseTagList()
{
    ParserTagMap tags;
    while (m_Token == IDENTIFIER || m_Token == STRING)
    {
        // Ties the two sides together: key and value must both be identifiers or both be strings,
        // and a mix is a syntax error.
        const int form = m_Token;
        const std::string key = ExpectText(form);
        Expect('=');
        const std::string value = ExpectText(form);
        tags[ShaderTagMap::Intern(key.c_str())] = ShaderTagMap::Intern(value.c_str());
    }
    return tags;
}

void Grammar::ParseFogList()
{
    for (;;)
    {
        // ParseCommand has pushed a scope for this block, so these writes reach the surrounding
        // one only through its copy-back. A setting that is not mentioned keeps its inherited
        // value.
        ParserRenderState& rs = State();
        switch (m_Token)
        {
            case COLOR: Next(); rs.fogColor = ParseColorValue(); break;
            case MODE: Next(); rs.fogMode = ExpectInt(VAL_FOGMODE); break;
            case DENSITY: Next(); rs.fogDensity = ParseFloatValue(); break;
            case RANGE:
                Next();
                rs.fogStart = ParseFloatValue();
                Expect(',');
                rs.fogEnd = ParseFloatValue();
                break;
            default: return;
        }
    }
}

void Grammar::ParseMaterialList()
{
    for (;;)
    {
        // Entries may come in any order, and a repeated one overwrites the earlier value. As with
        // fog, the target is the pushed scope.
        ParserRenderState& rs = State();
        switch (m_Token)
        {
            case AMBIENT: Next(); rs.ambient = ParseColorValue(); break;
            case DIFFUSE: Next(); rs.diffuse = ParseColorValue(); break;
            case SPECULAR: Next(); rs.specular = ParseColorValue(); break;
            case EMISSION: Next(); rs.emission = ParseColorValue(); break;
            case SHININESS: Next(); rs.shininess = ParseFloatValue(); break;
            default: return;
        }
    }
}

void Grammar::ParseStencilList()
{
    typedef ParserRenderState R;
    // Maps each word to one slot of the stencil array; a front or back word is the base field plus
    // a face offset. COMPFRONT writes kStencilFront + kStencilComp and leaves the plain
    // kStencilComp slot alone. A further word needs only a row here.
    static const struct
    {
        int token;
        int field;
        int valueToken; // 0: float value
    } kStencilWords[] = {
        {REF, R::kStencilRef, 0},
        {READMASK, R::kStencilReadMask, 0},
        {WRITEMASK, R::kStencilWriteMask, 0},
        {COMP, R::kStencilComp, VAL_CMP},
        {COMPFRONT, R::kStencilFront + R::kStencilComp, VAL_CMP},
        {COMPBACK, R::kStencilBack + R::kStencilComp, VAL_CMP},
        {STENCIL_PASS, R::kStencilPass, VAL_STENCILOP},
        {STENCIL_FAIL, R::kStencilFail, VAL_STENCILOP},
        {STENCIL_ZFAIL, R::kStencilZFail, VAL_STENCILOP},
        {PASSFRONT, R::kStencilFront + R::kStencilPass, VAL_STENCILOP},
        {FAILFRONT, R::kStencilFront + R::kStencilFail, VAL_STENCILOP},
        {ZFAILFRONT, R::kStencilFront + R::kStencilZFail, VAL_STENCILOP},
        {PASSBACK, R::kStencilBack + R::kStencilPass, VAL_STENCILOP},
        {FAILBACK, R::kStencilBack + R::kStencilFail, VAL_STENCILOP},
        {ZFAILBACK, R::kStencilBack + R::kStencilZFail, VAL_STENCILOP},
    };
    for (;;)
    {
        bool matched = false;
        for (const auto& word : kStencilWords)
        {
            if (word.token != m_Token)
                continue;
            Next();
            State().stencil[word.field] = word.valueToken ? ParseEnumValue(word.valueToken) : ParseFloatValue();
            matched = true;
            break;
        }
        // No word matched and nothing was consumed, so the caller's Expect decides whether the
        // block ends correctly.
        if (!matched)
            return;
    }
}

bool Grammar::ParseCommand()
{
    // Handles one command and writes it to the innermost scope. Each case consumes its whole
    // command; the default consumes nothing, and ParseStateList stops on that.
    switch (m_Token)
    {
        case LOD:
            Next();
            m_Stack.Top().lod = ToInt(ExpectNumber());
            return true;
        case NAME:
            Next();
            // Pass names are stored in upper case, so Forward becomes FORWARD. Grab passes get the
            // same treatment in ParsePassBlock.
            m_Stack.Top().name = AsciiUpper(ExpectText(STRING));
            return true;
        case TAGS:
        {
            Next();
            Expect('{');
            // Read into a map of its own first. There a repeated key takes its last value, whereas
            // the merge into the scope keeps the first.
            const ParserTagMap tags = ParseTagList();
            Expect('}');
            // A tag the scope already holds, inherited or earlier, keeps its value.
            for (const auto& tag : tags)
                m_Stack.Top().tags.insert(tag);
            return true;
        }
        case BINDCHANNELS:
        {
            Next();
            Expect('{');
            // Gathered apart and merged when the block is complete. The do loop demands at least
            // one BIND, so empty braces are a syntax error.
            ParserChannelMap bindings;
            do
            {
                Expect(BIND);
                const std::string channel = ExpectText(STRING);
                Expect(',');
                const int component = ExpectInt(VAL_CHANNEL);
                bindings.Bind(ShaderChannelFromName(channel.c_str()), component, true, m_Errors);
            } while (m_Token == BIND);
            Expect('}');
            State().channels.Merge(bindings);
            return true;
        }
        case MATERIAL:
        case FOG:
        case STENCIL:
        {
            // The block works on a copy of the scope; only its own fields go back.
            const int block = m_Token;
            Next();
            Expect('{');
            m_Stack.Push();
            if (block == MATERIAL)
                ParseMaterialList();
            else if (block == FOG)
                ParseFogList();
            else
                ParseStencilList();
            Expect('}');
            // A copy and not a reference, because Pop removes the scope it comes from. For the
            // same reason outer is fetched only after the Pop.
            const ParserRenderState inner = State();
            m_Stack.Pop();
            ParserRenderState& outer = State();
            if (block == MATERIAL)
            {
                outer.diffuse = inner.diffuse;
                outer.ambient = inner.ambient;
                outer.specular = inner.specular;
                outer.emission = inner.emission;
                outer.shininess = inner.shininess;
            }
            else if (block == FOG)
            {
                outer.fogStart = inner.fogStart;
                outer.fogEnd = inner.fogEnd;
                outer.fogDensity = inner.fogDensity;
                outer.fogColor = inner.fogColor;
                outer.fogMode = inner.fogMode;
            }
            else
                std::memcpy(outer.stencil, inner.stencil, sizeof(outer.stencil));
            return true;
        }
        case COLOR: Next(); State().color = ParseColorValue(); return true;
        case LIGHTING:
        case SEPARATESPECULAR:
        {
            // Remembered because both commands share the code below, which moves on to the on/off
            // word. A bracketed property is not accepted here, unlike for ZWRITE and ALPHATOMASK.
            const int command = m_Token;
            Next();
            if (m_Token != TRUE && m_Token != FALSE)
                SyntaxError();
            (command == LIGHTING ? State().lighting : State().separateSpecular) = m_Token == TRUE;
            Next();
            return true;
        }
        case ALPHATOMASK: Next(); State().alphaToMask = ParseBoolValue(); return true;
        case ZWRITE: Next(); State().zWrite = ParseBoolValue(); return true;
        case ZTEST:
            Next();
            // The on and off words are accepted besides the comparison words and a property. The
            // value is chosen before Next replaces the token.
            if (m_Token == TRUE || m_Token == FALSE)
            {
                State().zTest = FloatValue{m_Token == TRUE ? 4.0f : 0.0f, -1};
                Next();
            }
            else
                State().zTest = ParseEnumValue(VAL_CMP);
            return true;
        case COLORMATERIAL: Next(); State().colorMaterial = ExpectInt(VAL_COLORMAT); return true;
        case COLORMASK:
            Next();
            // Only the off word has a shortcut; TRUE goes on to ParseEnumValue and ends as a
            // syntax error. CULL and BLEND follow the same rule.
            if (m_Token == FALSE)
            {
                Next();
                State().colorMask = FloatValue{0.0f, -1};
            }
            else
                State().colorMask = ParseEnumValue(VAL_COLORMASK);
            return true;
        case ALPHATEST:
            Next();
            // There are three forms: off alone, on with a reference value, or a comparison with a
            // reference value. Off leaves the scope's earlier reference as it was.
            if (m_Token == FALSE)
            {
                Next();
                State().alphaTestFunction = 0;
            }
            else if (m_Token == TRUE)
            {
                Next();
                const FloatValue reference = ParseFloatValue();
                State().alphaTestFunction = 4;
                State().alphaTestReference = reference;
            }
            else
            {
                const FloatValue function = ParseEnumValue(VAL_CMP);
                const FloatValue reference = ParseFloatValue();
                State().alphaTestFunction = ToInt(function.value);
                State().alphaTestReference = reference;
            }
            return true;
        case CULL:
            Next();
            if (m_Token == FALSE)
            {
                Next();
                State().cull = FloatValue{0.0f, -1};
            }
            else
                State().cull = ParseEnumValue(VAL_CULL);
            return true;
        case BLEND:
        {
            Next();
            ParserRenderState& rs = State();
            if (m_Token == FALSE)
            {
                Next();
                rs.blendSrc = rs.blendSrcAlpha = FloatValue{1.0f, -1};
                rs.blendDst = rs.blendDstAlpha = FloatValue{0.0f, -1};
                return true;
            }
            const FloatValue src = ParseEnumValue(VAL_BLEND);
            const FloatValue dst = ParseEnumValue(VAL_BLEND);
            // Without a comma, alpha uses the colour factors: two factors A B are stored as A, B,
            // A, B, while A B, C D is stored as A, B, C, D.
            FloatValue srcAlpha = src, dstAlpha = dst;
            if (m_Token == ',')
            {
                Next();
                srcAlpha = ParseEnumValue(VAL_BLEND);
                dstAlpha = ParseEnumValue(VAL_BLEND);
            }
            rs.blendSrc = src;
            rs.blendDst = dst;
            rs.blendSrcAlpha = srcAlpha;
            rs.blendDstAlpha = dstAlpha;
            return true;
        }
        case BLENDOP:
        {
            Next();
            const FloatValue op = ParseEnumValue(VAL_BLENDOP);
            // One operation serves colour and alpha unless a second one follows a comma.
            FloatValue opAlpha = op;
            if (m_Token == ',')
            {
                Next();
                opAlpha = ParseEnumValue(VAL_BLENDOP);
            }
            State().blendOp = op;
            State().blendOpAlpha = opAlpha;
            return true;
        }
        case OFFSET:
        {
            Next();
            const FloatValue factor = ParseFloatValue();
            Expect(',');
            const FloatValue units = ParseFloatValue();
            State().offsetFactor = factor;
            State().offsetUnits = units;
            return true;
        }
        case GPUPROGRAMID: Next(); State().gpuProgramId = ToInt(ExpectNumber()); return true;
        // Being a state command, a Program block is also accepted in a Category or SubShader. Its
        // list goes to m_Slots and not to the scope, so the next pass to open discards it.
        case PROGRAM: ParseProgram(); return true;
        default: return false;
    }
}

// ------------------------------------------------------------------------------------ SetTexture

std::vector<ParserTexEnv> Grammar::ParseSetTextureList()
{
    std::vector<ParserTexEnv> list;
    while (m_Token == SETTEXTURE)
    {
        Next();
        ParserTexEnv env;
        // Looked up in text order, before any property named inside the braces.
        const int32_t textureName = PropertyIndex(ExpectText(BRACKETED));
        // The braces are optional; without them the entry keeps its defaults apart from the
        // texture name.
        if (m_Token == '{')
        {
            Next();
            for (bool more = true; more;)
            {
                switch (m_Token)
                {
                    case CONSTANTCOLOR:
                        Next();
                        env.constantColor = ParseColorValue();
                        env.constantColorSet = true;
                        break;
                    case COMBINE:
                    {
                        Next();
                        const uint32_t color = ParseCombiner();
                        // Without a comma, alpha repeats the colour word unchanged. With one, bit
                        // 2 is set in both source bytes of the alpha word: 0x01010102 becomes
                        // 0x01050106.
                        uint32_t alpha = color;
                        if (m_Token == ',')
                        {
                            Next();
                            // Both sources of the alpha combiner read alpha.
                            alpha = ParseCombiner() | 0x40004;
                        }
                        env.colorCombiner = color;
                        env.alphaCombiner = alpha;
                        break;
                    }
                    case MATRIX:
                    {
                        Next();
                        const std::string matrix = ExpectText(BRACKETED);
                        // This one matrix is recorded as a flag; another name only adds a warning
                        // and leaves matrixSet as it was.
                        if (matrix == "olvex_LightmapMatrix")
                            env.matrixSet = true;
                        else
                            Warn(FormatToString("Fixed function texture matrix '%s' used; they don't do anything now",
                                                matrix.c_str()));
                        break;
                    }
                    default: more = false; break;
                }
            }
            Expect('}');
        }
        env.textureName = textureName;
        list.push_back(env);
    }
    return list;
}

int Grammar::ParseCombinerSource()
{
    // An inverted source, one minus the named one, is marked by adding 8: source 2 is returned as
    // 2 and its inverse as 10.
    if (m_Token == COMBINER_ONE)
    {
        Next();
        Expect('-');
        return ExpectInt(VAL_COMBSRC) + 8;
    }
    return ExpectInt(VAL_COMBSRC);
}

uint32_t Grammar::ParseCombinerScale()
{
    // The result is the factor itself, 1 when no word is given, and it goes straight into the top
    // byte of the combiner word.
    if (m_Token == DOUBLE || m_Token == QUAD)
    {
        const uint32_t scale = m_Token == DOUBLE ? 2 : 4;
        Next();
        return scale;
    }
    return 1;
}

uint32_t Grammar::ParseCombiner()
{
    // Packs one byte each, from the lowest up: second source, operation, first source, scale.
    // Source 1 times source 2 at scale 1 gives 0x01010102.
    auto word = [](uint32_t first, uint32_t operation, uint32_t second, uint32_t scale) {
        return second | (operation << 8) | (first << 16) | (scale << 24);
    };
    const uint32_t first = static_cast<uint32_t>(ParseCombinerSource());
    if (m_Token == '*')
    {
        Next();
        const uint32_t second = static_cast<uint32_t>(ParseCombinerSource());
        // A third source makes this a multiply-add. The second source moves into the operation
        // byte on top of 0xA0 and the third takes the low byte: sources 1 * 2 + 3 at scale 1 give
        // 0x0101A203.
        if (m_Token == '+' || m_Token == '-')
        {
            // The removed variants are still read in full and encoded like the plain sum, so
            // parsing goes on; only the warning sets them apart.
            const char* removed = nullptr;
            if (m_Token == '+')
            {
                Next();
                if (m_Token == '-')
                {
                    Next();
                    removed = "Support for SetTexture combiner *+- has been removed";
                }
            }
            else
            {
                Next();
                removed = "Support for SetTexture combiner *- has been removed";
            }
            const uint32_t third = static_cast<uint32_t>(ParseCombinerSource());
            const uint32_t scale = ParseCombinerScale();
            // Added after the scale has been read, so the warning carries the line reached at the
            // end of the combiner. The two-source forms below warn before their second source.
            if (removed)
                Warn(removed);
            return word(first, 0xA0 + second, third, scale);
        }
        const uint32_t scale = ParseCombinerScale();
        return word(first, 1, second, scale);
    }

    // Two-source forms from here on. DOT3, DOT3RGBA and the +- form share the operation code of a
    // plain + and differ from it only by their warning.
    uint32_t operation = 0;
    const char* removed = nullptr;
    switch (m_Token)
    {
        case '+':
            Next();
            operation = 2;
            if (m_Token == '-')
            {
                Next();
                removed = "Support for SetTexture combiner +- has been removed";
            }
            break;
        case '-': Next(); operation = 4; break;
        case DOT3: Next(); operation = 2; removed = "Support for SetTexture combiner dot3 has been removed"; break;
        case DOT3RGBA:
            Next();
            operation = 2;
            removed = "Support for SetTexture combiner dot3rgba has been removed";
            break;
        case LERP:
            Next();
            Expect('(');
            // The weighting source goes into the operation byte on top of 0x80: source 1 LERP (2)
            // 3 at scale 1 gives 0x01018203. ExpectInt is called directly, so the inverted form is
            // refused inside the parentheses.
            operation = 0x80 + static_cast<uint32_t>(ExpectInt(VAL_COMBSRC));
            Expect(')');
            break;
        // A single source, with or without a scale word: source 1 with DOUBLE gives 0x02010000.
        default: return word(first, 0, 0, ParseCombinerScale());
    }
    if (removed)
        Warn(removed);
    // Read in a statement of its own, because the order in which function arguments are evaluated
    // is unspecified and the source must be consumed before the scale.
    const uint32_t second = static_cast<uint32_t>(ParseCombinerSource());
    return word(first, operation, second, ParseCombinerScale());
}

// -------------------------------------------------------------------------------------- programs

void Grammar::ParseProgram()
{
    Next(); // PROGRAM
    const std::string kind = ExpectText(STRING);
    Expect('{');
    // Parsed before the kind is checked, so an unknown kind still has its tokens consumed and
    // parsing resumes after the block.
    std::unique_ptr<ParserSubProgramList> list = ParseSubProgramList();
    Expect('}');
    static const char* const kKinds[kProgramKindCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    int slot = 0;
    // Starts at 1 because entry 0 is null, and comparing a std::string with a null pointer is
    // undefined. Each slot from 1 up therefore needs a name in kKinds.
    for (int i = 1; i < kProgramKindCount; ++i)
        if (kind == kKinds[i])
            slot = i;
    // The list is dropped here and an error is recorded, but the parse itself goes on.
    if (slot == 0)
    {
        Error("Shader program had errors");
        return;
    }
    // A second block of the same kind is reported and still replaces the first.
    if (m_Slots[slot])
        Error(FormatToString("Shader program of type '%s' already exists", kind.c_str()));
    m_Slots[slot] = std::move(list);
}

std::unique_ptr<ParserSubProgramList> Grammar::ParseSubProgramList()
{
    auto list = std::make_unique<ParserSubProgramList>();
    while (m_Token == SUBPROGRAM)
    {
        Next();
        bool skip = false;
        // The platform string is optional; a sub-program without one is never skipped.
        if (m_Token == STRING)
        {
            const std::string platform = ExpectText(STRING);
            Expect('{');
            skip = SubProgramPlatformExcluded(m_Settings.rendererKind, platform.c_str(), m_Settings.platformWords);
        }
        else
            Expect('{');
        // Null marks a skipped sub-program. Its body is still parsed, since that is how the
        // closing brace is found, and a syntax error inside it still aborts.
        std::unique_ptr<ParserSubProgram> record = skip ? nullptr : std::make_unique<ParserSubProgram>();
        ParseSubProgramBody(record.get());
        Expect('}');
        if (record)
            list->push_back(std::move(record));
    }
    return list;
}

// Entries of a skipped sub-program are read and dropped, so `record` may be null.
void Grammar::ParseSubProgramBody(ParserSubProgram* record)
{
    ParserSubProgram scratch;
    // Writing through target spares the cases a null test; scratch is thrown away on return.
    ParserSubProgram& target = record ? *record : scratch;
    for (;;)
    {
        switch (m_Token)
        {
            case STRING: target.programText = ExpectText(STRING); break;
            case BIND:
            {
                Next();
                const std::string channel = ExpectText(STRING);
                // No comma stands between channel and component here, unlike in a BINDCHANNELS
                // block.
                const int component = ExpectInt(VAL_CHANNEL);
                target.channels.Bind(ShaderChannelFromName(channel.c_str()), component, false, m_Errors);
                break;
            }
            case FLOAT:
            case VECTOR:
            {
                const bool vector = m_Token == VECTOR;
                Next();
                const int index = ToInt(ExpectNumber());
                const std::string name = ExpectText(BRACKETED);
                // A FLOAT counts 1. A VECTOR counts 4 unless a number follows its name: index 3, a
                // name and then 2 give a count of 2.
                int count = vector ? 4 : 1;
                if (vector && m_Token == NUMBER)
                    count = ToInt(ExpectNumber());
                target.AddValueParam(0, index, count, name);
                break;
            }
            case SCALARINT: case SCALARBOOL: case SCALARHALF: case SCALARSHORT:
            case VECTORINT: case VECTORBOOL: case VECTORHALF: case VECTORSHORT:
            {
                static const int kTypes[][2] = {{SCALARINT, 1}, {SCALARBOOL, 2}, {SCALARHALF, 3}, {SCALARSHORT, 4},
                                                {VECTORINT, 1}, {VECTORBOOL, 2}, {VECTORHALF, 3}, {VECTORSHORT, 4}};
                const bool vector = m_Token >= VECTORINT && m_Token != SCALARINT && m_Token != SCALARBOOL &&
                                    m_Token != SCALARHALF && m_Token != SCALARSHORT;
                // The scalar and vector words of a pair share a type code, for instance 3 for both
                // half words, and only the count tells them apart. The lookup must run before Next
                // replaces the token.
                int type = 0;
                for (const auto& entry : kTypes)
                    if (entry[0] == m_Token)
                        type = entry[1];
                Next();
                const int index = ToInt(ExpectNumber());
                const std::string name = ExpectText(BRACKETED);
                // Typed vector words must state their count; leaving it out is a syntax error,
                // whereas a plain VECTOR falls back to 4.
                const int count = vector ? ToInt(ExpectNumber()) : 1;
                target.AddValueParam(type, index, count, name);
                break;
            }
            case MATRIX:
            case MATRIXHALF:
            {
                // Uses the same codes as the value parameters: 0 as for FLOAT and VECTOR, 3 as for
                // the half words in kTypes.
                const int type = m_Token == MATRIX ? 0 : 3;
                Next();
                const int index = ToInt(ExpectNumber());
                const std::string name = ExpectText(BRACKETED);
                const int rows = m_Token == NUMBER ? ToInt(ExpectNumber()) : 4;
                target.AddMatrixParam(type, index, name, rows);
                break;
            }
            case SETTEXTURE:
            {
                Next();
                if (m_Token == BRACKETED)
                {
                    const std::string name = ExpectText(BRACKETED);
                    const int dimension = ExpectInt(VAL_TEXDIM);
                    // An unnumbered texture takes the next position as both index and sampler:
                    // with two textures already recorded it gets 2 for each.
                    const int index = static_cast<int>(target.textures.size());
                    target.AddTextureParam(index, name, dimension, index);
                    break;
                }
                const int index = ToInt(ExpectNumber());
                const std::string name = ExpectText(BRACKETED);
                const int dimension = ExpectInt(VAL_TEXDIM);
                // The sampler follows the texture index unless a number comes after the dimension:
                // index 1 alone uses sampler 1, and a trailing 3 selects sampler 3.
                const int sampler = m_Token == NUMBER ? ToInt(ExpectNumber()) : index;
                target.AddTextureParam(index, name, dimension, sampler);
                break;
            }
            case KEYWORDS:
            {
                Next();
                Expect('{');
                std::vector<std::string> names;
                while (m_Token == STRING)
                    names.push_back(ExpectText(STRING));
                Expect('}');
                // The list is consumed in either case, but SetKeywords runs only for a sub-program
                // that is kept.
                if (record)
                    record->SetKeywords(names);
                break;
            }
            case CONSTBUFFER:
            case BINDCB:
            {
                // Both words take a name and a number and differ only in where the pair is stored.
                // The choice is saved before Next moves on.
                const bool binding = m_Token == BINDCB;
                Next();
                const std::string name = ExpectText(STRING);
                const int number = ToInt(ExpectNumber());
                if (binding)
                    target.AddConstantBufferBinding(name, number);
                else
                    target.AddConstantBuffer(name, number);
                break;
            }
            case SETBUFFER:
            {
                Next();
                // Read ahead of the braced initializer below, which evaluates left to right and
                // would otherwise ask for the name first, although the number comes first in the
                // text.
                const int index = ToInt(ExpectNumber());
                target.buffers.push_back({ExpectText(BRACKETED), index});
                break;
            }
            default: return;
        }
    }
}

// ------------------------------------------------------------------------- shader, subshader, pass

void Grammar::ParseShader()
{
    // Loads the first token; every check from here on relies on m_Token being filled.
    Next();
    Expect(SHADER);
    m_Shader.name = ExpectText(STRING);
    Expect('{');
    // Collected locally and moved over once the block is complete, so a syntax error inside it
    // leaves m_Shader.properties untouched.
    ParserPropertyList properties;
    if (m_Token == PROPERTIES)
        ParseProperties(properties);
    for (ParserProperty& property : properties)
        m_Shader.properties.push_back(std::move(property));
    ParseShaderItems();
    Expect('}');
    // Text after the closing brace fails the parse, though by then the items read are already
    // stored in m_Shader.
    if (m_Token != TOKEN_END)
        SyntaxError();
}

void Grammar::ParseShaderItems()
{
    // Serves both the shader body and Category blocks, so a FALLBACK, DEPENDENCY or CUSTOMEDITOR
    // inside a Category still applies to the whole shader. Items may come in any order.
    for (;;)
    {
        switch (m_Token)
        {
            case CATEGORY: ParseCategory(); break;
            case SUBSHADER: ParseSubShader(); break;
            case FALLBACK:
                Next();
                if (m_Token == FALSE)
                {
                    Next();
                    m_Shader.fallbackOff = true;
                    break;
                }
                m_Shader.fallback = ExpectText(STRING);
                if (m_Token == ',')
                {
                    Next();
                    // The number after the comma must be present, but its value is dropped.
                    ExpectNumber();
                }
                break;
            case DEPENDENCY:
            {
                Next();
                ParserDependency dependency;
                dependency.name = ExpectText(STRING);
                Expect('=');
                dependency.shaderName = ExpectText(STRING);
                m_Shader.dependencies.push_back(std::move(dependency));
                break;
            }
            case CUSTOMEDITOR:
                Next();
                m_Shader.customEditor = ExpectText(STRING);
                break;
            default: return;
        }
    }
}

void Grammar::ParseCategory()
{
    Next(); // CATEGORY
    // The + 1 counts the block being opened. Checking before going deeper also limits the call
    // depth, as ParseCategory and ParseShaderItems call each other.
    if (kShaderItemsStackEntries + kCategoryStackEntries * (m_CategoryDepth + 1) > kParserMaxStackEntries)
    {
        m_Scanner.ReportParseError("memory exhausted");
        throw ParseAbort{kParseStackExhausted};
    }
    Expect('{');
    ++m_CategoryDepth;
    m_Stack.Push();
    // State commands must precede the items. One placed after a sub-shader ends ParseShaderItems
    // and fails at the closing brace.
    ParseStateList();
    ParseShaderItems();
    Expect('}');
    m_Stack.Pop();
    --m_CategoryDepth;
}

void Grammar::ParseSubShader()
{
    Next(); // SUBSHADER
    Expect('{');
    // The scope starts as a copy of the enclosing one, so Category settings carry down to the
    // passes.
    m_Stack.Push();
    auto subShader = std::make_unique<ParserSubShader>();
    do
    {
        // Commands may precede each pass and affect only the passes after them. A block without a
        // pass, or with commands after the last one, reaches ParsePassBlock at the closing brace
        // and is a syntax error.
        ParseStateList();
        subShader->passes.push_back(ParsePassBlock());
    } while (m_Token != '}');
    Next();
    // Taken at the end, so tags and LOD set between passes count for the sub-shader. Those set
    // inside a pass do not, as that scope is already popped.
    subShader->tags = m_Stack.Top().tags;
    subShader->lod = m_Stack.Top().lod;
    m_Stack.Pop();
    // Added only when complete: an abort loses the sub-shader being read and keeps those before
    // it.
    m_Shader.subShaders.push_back(std::move(subShader));
}

std::unique_ptr<ParserBasePass> Grammar::ParsePassBlock()
{
    switch (m_Token)
    {
        case PASS:
        {
            Next();
            Expect('{');
            m_Stack.Push();
            DropPrograms(); // a Program block outside a pass ends here
            ParseStateList();
            // SetTexture entries come last in a pass; a state command after them fails at the
            // closing brace.
            std::vector<ParserTexEnv> texEnvs = ParseSetTextureList();
            Expect('}');
            auto pass = std::make_unique<ParserPass>();
            // Refers into the stack, so the copies below must be done before Pop.
            const ParserState& scope = m_Stack.Top();
            pass->name = scope.name;
            pass->renderState = scope.renderState;
            pass->tags = scope.tags;
            pass->lod = scope.lod;
            // Moving leaves each slot null, so the next pass does not see these programs.
            for (int i = 0; i < kProgramKindCount; ++i)
                pass->programs[i] = std::move(m_Slots[i]);
            pass->texEnvs = std::move(texEnvs);
            m_Stack.Pop();
            return pass;
        }
        case GRABPASS:
        {
            Next();
            Expect('{');
            // Takes nothing from the scope stack: name, tags and texture name come from its own
            // braces, in any order. If two TAGS blocks give the same key, the first one counts.
            auto grab = std::make_unique<ParserGrabPass>();
            for (;;)
            {
                if (m_Token == TAGS)
                {
                    Next();
                    Expect('{');
                    const ParserTagMap tags = ParseTagList();
                    Expect('}');
                    for (const auto& tag : tags)
                        grab->tags.insert(tag);
                }
                else if (m_Token == NAME)
                {
                    Next();
                    grab->name = AsciiUpper(ExpectText(STRING));
                }
                else if (m_Token == STRING)
                    grab->textureName = ExpectText(STRING);
                else
                    break;
            }
            Expect('}');
            return grab;
        }
        case USEPASS:
        {
            Next();
            auto use = std::make_unique<ParserUsePass>();
            use->passName = ExpectText(STRING);
            return use;
        }
        default: SyntaxError();
    }
}

} // namespace

int Parse(ShaderScanner& scanner, ParserShader& shader, ParserStateStack& stack, const ShaderParseSettings& settings)
{
    // The caller's stack may already hold scopes; only those pushed above this depth are removed
    // later.
    const size_t entryDepth = stack.Depth();
    Grammar grammar(scanner, shader, stack, settings);
    // kParseOk says only that the grammar matched. Entries added through Error do not change it,
    // so a caller has to look at the error set as well.
    int result = kParseOk;
    try
    {
        grammar.ParseShader();
    }
    catch (const ParseAbort& abort)
    {
        result = abort.code;
    }
    // Frees lists that no pass collected, whether from an aborted pass or from a Program block
    // after the last one.
    grammar.DropPrograms();
    // After a complete parse each Push has had its Pop and this does nothing; after an abort it
    // removes the scopes that were still open.
    while (stack.Depth() > entryDepth)
        stack.Pop();
    return result;
}

} // namespace Tintlore
