/*
 * Rewrites GLSL ES programs as Metal source and inserts them into shader text beside the programs
 * they come from. WithMetalPrograms finds the vertex program blocks and passes their GLES blobs to
 * TranslateGlesProgramToMetal, which splits a blob into two stages and runs one StageTranslator on
 * each. A translator tokenizes its stage, collects declarations and function text in order, and
 * then writes bindings and source from what it collected. When it meets a form it refuses, the
 * translation fails with a reason and that variant gets no Metal program.
 */
#include "Tools/DataWriter/MetalPrograms.h"

#include "Runtime/Device/GpuProgram.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <vector>

// Sections: GLSL tokens | one stage | the program text | the shader text.

namespace
{
// ---- GLSL tokens ----

enum class TokenKind
{
    kSpace,
    kComment,
    kDirective,
    kWord,
    kNumber,
    kPunct,
};

struct Token
{
    TokenKind kind;
    std::string text;
};

// The cast matters: the character functions are undefined for negative values other than EOF,
// which bytes past 127 become where char is signed.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Cuts the text into tokens that, joined again, give the source back exactly: each turn takes the
// characters from i up to j and then moves i to j. Since j starts at i + 1, the loop advances on
// every turn. Blanks and comments are kept as tokens so that translated bodies can keep their
// layout.
std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> tokens;
    size_t i = 0;
    // True while nothing but whitespace has been seen since the last newline or the start of the
    // text. A '#' opens a directive only then.
    bool lineStart = true;
    while (i < s.size())
    {
        const char c = s[i];
        size_t j = i + 1;
        TokenKind kind = TokenKind::kPunct;
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j])) != 0)
                ++j;
            kind = TokenKind::kSpace;
        }
        else if (c == '#' && lineStart)
        {
            while (j < s.size() && s[j] != '\n')
                ++j;
            kind = TokenKind::kDirective;
        }
        else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/')
        {
            while (j < s.size() && s[j] != '\n')
                ++j;
            kind = TokenKind::kComment;
        }
        else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*')
        {
            const size_t end = s.find("*/", i + 2);
            j = end == std::string::npos ? s.size() : end + 2;
            kind = TokenKind::kComment;
        }
        else if (IsWordStart(c))
        {
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            kind = TokenKind::kWord;
        }
        else if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
                 (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) != 0))
        {
            // A sign belongs to the number only after an exponent letter: "1e-3" is one token,
            // while "1-3" is three.
            while (j < s.size() && (IsWordChar(s[j]) || s[j] == '.' ||
                                    ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
                ++j;
            kind = TokenKind::kNumber;
        }
        tokens.push_back({kind, s.substr(i, j - i)});
        // Spaces without a newline leave the flag as it was, so an indented directive is still
        // recognised. A directive's token stops before its newline, hence the flag stays true
        // after it.
        if (kind == TokenKind::kSpace)
            lineStart = tokens.back().text.find('\n') != std::string::npos || lineStart;
        else
            lineStart = kind == TokenKind::kDirective;
        i = j;
    }
    return tokens;
}

bool IsBlank(const Token& t) { return t.kind == TokenKind::kSpace || t.kind == TokenKind::kComment; }

// Gives `end` when only blanks remain, so callers compare the result with `end` before they index
// with it.
size_t NextSolid(const std::vector<Token>& t, size_t i, size_t end)
{
    while (i < end && IsBlank(t[i]))
        ++i;
    return i;
}

// The index of the bracket closing the one at `open`, or `end`.
size_t Closing(const std::vector<Token>& t, size_t open, size_t end)
{
    // Only the bracket kind found at `open` is counted; other kinds are passed over unmatched. For
    // "(a, (b))" the depth runs 1, 2, 1, 0. The token at `open` must itself be an opening bracket.
    const char opening = t[open].text[0];
    const char closing = opening == '(' ? ')' : opening == '[' ? ']' : '}';
    int depth = 0;
    for (size_t i = open; i < end; ++i)
    {
        if (t[i].kind != TokenKind::kPunct)
            continue;
        if (t[i].text[0] == opening)
            ++depth;
        else if (t[i].text[0] == closing && --depth == 0)
            return i;
    }
    return end;
}

bool IsPrecision(const std::string& w) { return w == "lowp" || w == "mediump" || w == "highp"; }

// GLSL type names and their Metal names (every value in full precision).
const std::map<std::string, std::string>& TypeNames()
{
    // The table is also the list of accepted types, which is why names that do not change, such as
    // "float", have entries.
    static const std::map<std::string, std::string> names = {
        {"vec2", "float2"},   {"vec3", "float3"},     {"vec4", "float4"},     {"ivec2", "int2"},
        {"ivec3", "int3"},    {"ivec4", "int4"},      {"uvec2", "uint2"},     {"uvec3", "uint3"},
        {"uvec4", "uint4"},   {"bvec2", "bool2"},     {"bvec3", "bool3"},     {"bvec4", "bool4"},
        {"mat2", "float2x2"}, {"mat3", "float3x3"},   {"mat4", "float4x4"},   {"float", "float"},
        {"int", "int"},       {"uint", "uint"},       {"bool", "bool"},       {"void", "void"},
    };
    return names;
}

// Built-in functions that only change their name.
const std::map<std::string, std::string>& RenamedFunctions()
{
    static const std::map<std::string, std::string> names = {
        {"inversesqrt", "rsqrt"}, {"dFdx", "dfdx"}, {"dFdy", "dfdy"}};
    return names;
}

// Component-wise comparisons, which Metal writes as operators.
const std::map<std::string, std::string>& ComparisonFunctions()
{
    static const std::map<std::string, std::string> names = {
        {"lessThan", "<"}, {"lessThanEqual", "<="}, {"greaterThan", ">"}, {"greaterThanEqual", ">="},
        {"equal", "=="}, {"notEqual", "!="}};
    return names;
}

struct TextureLookup
{
    const char* name;
    const char* extra; // how a third argument is passed
};
const TextureLookup kTextureLookups[] = {
    {"texture2D", "bias"}, {"texture", "bias"},        {"textureCube", "bias"},   {"texture3D", "bias"},
    {"texture2DLod", "level"}, {"textureLod", "level"}, {"textureCubeLod", "level"},
};

// Attribute names of both dialects and the channel each reads.
struct AttributeChannel
{
    const char* names[2];
    const char* channel;
};
const AttributeChannel kAttributeChannels[] = {
    {{"_glesVertex", "in_POSITION0"}, "vertex"},          {{"_glesColor", "in_COLOR0"}, "color"},
    {{"_glesNormal", "in_NORMAL0"}, "normal"},            {{"_glesMultiTexCoord0", "in_TEXCOORD0"}, "texcoord"},
    {{"_glesMultiTexCoord1", "in_TEXCOORD1"}, "texcoord1"}, {{"_glesMultiTexCoord2", "in_TEXCOORD2"}, "texcoord2"},
    {{"_glesMultiTexCoord3", "in_TEXCOORD3"}, "texcoord3"}, {{"_glesTANGENT", "in_TANGENT0"}, "tangent"},
};

// Null means an unknown attribute. Declaration refuses those, so SubProgramBody can append the
// result to a string without testing it.
const char* ChannelOf(const std::string& attribute)
{
    for (const AttributeChannel& row : kAttributeChannels)
        if (attribute == row.names[0] || attribute == row.names[1])
            return row.channel;
    return nullptr;
}

// ---- one stage ----

struct Variable
{
    std::string type; // GLSL type
    std::string name;
};

// Size and alignment of a uniform in a Metal constant struct; 0 for a type not carried here.
void UniformLayout(const std::string& type, size_t* size, size_t* alignment)
{
    static const std::map<std::string, std::pair<size_t, size_t>> layouts = {
        {"float", {4, 4}}, {"vec2", {8, 8}}, {"vec3", {16, 16}}, {"vec4", {16, 16}}, {"mat4", {64, 16}}};
    // A type that is not listed gives size 0, which Declaration tests, and alignment 1, which
    // keeps a rounding division valid. A vec3 takes 16 bytes here and not 12, as a float3 member
    // does in Metal.
    const auto found = layouts.find(type);
    *size = found != layouts.end() ? found->second.first : 0;
    *alignment = found != layouts.end() ? found->second.second : 1;
}

// Null doubles as the answer "not a sampler", by which Declaration tells samplers from value
// uniforms.
const char* TextureDimension(const std::string& type)
{
    if (type == "sampler2D")
        return "2D";
    if (type == "samplerCube")
        return "CUBE";
    if (type == "sampler3D")
        return "3D";
    return nullptr;
}

// Called for types that TextureDimension has accepted, so the last case can only be sampler2D.
const char* MetalTextureType(const std::string& type)
{
    return type == "samplerCube" ? "texturecube<float>" : type == "sampler3D" ? "texture3d<float>" : "texture2d<float>";
}

// Translates one stage of a program. Translate fills the member lists and SubProgramBody formats
// them, so the second is meaningful only after the first has returned true. Names are looked up in
// what has been collected so far, which means a global must be declared before the code that uses
// it. Nothing is reset between calls, so an object serves one text. The reason string belongs to
// the caller and must outlive the translator.
class StageTranslator
{
public:
    StageTranslator(bool vertex, std::string* why) : m_Vertex(vertex), m_Why(why) {}

    bool Translate(const std::string& source);
    // The subprogram body: bindings, then the quoted blob.
    std::string SubProgramBody() const;
    const std::vector<Variable>& Varyings() const { return m_Varyings; }

private:
    bool Fail(const std::string& why)
    {
        // The first reason is kept because failures nest: when a constant's initializer is refused
        // in Expression, Declaration calls Fail again on the way out, and the inner reason says
        // more.
        if (m_Why->empty())
            *m_Why = why;
        return false;
    }
    bool Declaration(const std::vector<Token>& t, size_t begin, size_t end);
    bool Function(const std::vector<Token>& t, size_t begin, size_t open, size_t close);
    bool Expression(const std::vector<Token>& t, size_t begin, size_t end, bool inMain, std::string* out);
    std::string MetalType(const std::string& type) const;
    bool IsGlobal(const std::string& name) const;

    bool m_Vertex;
    std::string* m_Why;
    std::vector<Variable> m_Attributes, m_Varyings, m_Uniforms, m_Samplers;
    // The ES 3 fragment stage's out variables by name, each at its location (one without a layout
    // at 0), and the highest colour target written.
    std::map<std::string, int> m_FragmentOutputs;
    // Targets from 0 up to this one are declared in the output struct, so a write to target 2
    // alone also declares 0 and 1.
    int m_LastTarget = 0;
    std::set<std::string> m_Functions;
    // Set when main uses the built-in, so that the struct member is declared only where it is
    // needed.
    bool m_FragCoord = false, m_PointSize = false;
    std::string m_Globals; // constants and functions, in order
    std::string m_Main;
};

// An empty result means the name is not an accepted type; callers use this as their type test.
std::string StageTranslator::MetalType(const std::string& type) const
{
    const auto found = TypeNames().find(type);
    return found != TypeNames().end() ? found->second : std::string();
}

bool StageTranslator::IsGlobal(const std::string& name) const
{
    const auto in = [&](const std::vector<Variable>& list) {
        return std::any_of(list.begin(), list.end(), [&](const Variable& v) { return v.name == name; });
    };
    // Searching backwards from position 0 can match only at the start, so the last test asks
    // whether the name begins with "gl_".
    return in(m_Attributes) || in(m_Varyings) || in(m_Uniforms) || in(m_Samplers) || m_FragmentOutputs.count(name) != 0 ||
           name.rfind("gl_", 0) == 0;
}

// Walks the top level of the text and takes one directive, declaration or function per turn, until
// only blanks are left.
bool StageTranslator::Translate(const std::string& source)
{
    const std::vector<Token> t = Tokenize(source);
    size_t i = 0;
    while ((i = NextSolid(t, i, t.size())) < t.size())
    {
        // Kept directives join m_Globals in source order, so a macro stays ahead of the functions
        // and constants that follow it.
        if (t[i].kind == TokenKind::kDirective)
        {
            // The version line has no Metal meaning; other directives stay.
            if (t[i].text.rfind("#version", 0) != 0 && t[i].text.rfind("#extension", 0) != 0)
                m_Globals += t[i].text + "\n";
            ++i;
            continue;
        }
        // A declaration ends at ';'; a function at its body's closing brace.
        size_t j = i;
        size_t open = t.size();
        while (j < t.size() && !(t[j].kind == TokenKind::kPunct && (t[j].text == ";" || t[j].text == "{")))
        {
            // Jumps over bracketed parts, so a ';' or '{' inside them does not end the search. For
            // a bracket that is never closed, Closing gives t.size() and the step below goes one
            // past it, which is why the test after the loop uses >=.
            if (t[j].kind == TokenKind::kPunct && (t[j].text == "(" || t[j].text == "["))
                j = Closing(t, j, t.size());
            ++j;
        }
        if (j >= t.size())
            return Fail("a declaration runs to the end of the text");
        if (t[j].text == "{")
        {
            open = j;
            const size_t close = Closing(t, open, t.size());
            if (close >= t.size())
                return Fail("a function has no end");
            if (!Function(t, i, open, close))
                return false;
            i = close + 1;
            continue;
        }
        if (!Declaration(t, i, j))
            return false;
        i = j + 1;
    }
    if (m_Main.empty())
        return Fail("no main function");
    return true;
}

// Reads the tokens before the ';' as qualifier, type and name, and files the variable in the list
// for its role. Precision words are dropped, so "uniform highp vec4 _Color" counts as three words.
// Punctuation other than '=' is refused, which rules out arrays and comma-separated lists.
bool StageTranslator::Declaration(const std::vector<Token>& t, size_t begin, size_t end)
{
    std::vector<std::string> words;
    size_t initializer = end;
    // An ES 3 output's "layout(location = n)" comes first.
    int location = -1;
    size_t first = begin;
    while (first < end && IsBlank(t[first]))
        ++first;
    if (first < end && t[first].text == "layout")
    {
        std::vector<std::string> inside;
        size_t k = first + 1;
        while (k < end && IsBlank(t[k]))
            ++k;
        if (k >= end || t[k].text != "(")
            return Fail("a layout without its list");
        // Collects the solid tokens of the list, which must come to exactly three.
        // "layout(location = 2)" gives location 2, while "layout(std140)" is refused.
        for (++k; k < end && t[k].text != ")"; ++k)
            if (!IsBlank(t[k]))
                inside.push_back(t[k].text);
        if (k >= end || inside.size() != 3 || inside[0] != "location" || inside[1] != "=" ||
            inside[2].find_first_not_of("0123456789") != std::string::npos || inside[2].size() != 1)
            return Fail("a layout other than one location");
        // The value was checked to be a single digit, so the conversion cannot throw or overflow.
        location = std::stoi(inside[2]);
        begin = k + 1;
    }
    for (size_t i = begin; i < end; ++i)
    {
        if (IsBlank(t[i]))
            continue;
        if (t[i].kind == TokenKind::kPunct && t[i].text == "=")
        {
            // Holds the first token of the value; `initializer` equal to `end` stands for a
            // declaration without one.
            initializer = i + 1;
            break;
        }
        if (t[i].kind == TokenKind::kPunct)
            return Fail("a global of a form not carried: " + t[i].text);
        if (!IsPrecision(t[i].text))
            words.push_back(t[i].text);
    }
    // A stray ';' or a declaration of blanks alone has no effect.
    if (words.empty())
        return true;
    // A default precision statement is accepted and writes nothing, since the Metal types used
    // here are all full precision.
    if (words[0] == "precision")
        return true;
    // Two words without a value pass this test only to reach the next one, which refuses them too
    // but names the variable.
    if (words.size() != 3 && !(words.size() == 2 && initializer == end))
        return Fail("a global declaration of " + std::to_string(words.size()) + " words");
    if (words.size() == 2)
        return Fail("a global variable without qualifier: " + words[1]);
    const std::string& qualifier = words[0];
    Variable v{words[1], words[2]};
    if (qualifier == "const" && initializer != end)
    {
        // The value is translated as code outside main, so one that reads a uniform or another
        // stage global is refused. Metal wants variables at program scope in the constant address
        // space, hence the "constant" in front.
        std::string value;
        if (MetalType(v.type).empty() || !Expression(t, initializer, end, false, &value))
            return Fail("a constant " + v.name + " of a form not carried");
        m_Globals += "constant " + MetalType(v.type) + " " + v.name + " = " + value + ";\n";
        return true;
    }
    if (initializer != end)
        return Fail("an initialised global " + v.name);
    if (qualifier == "uniform")
    {
        if (TextureDimension(v.type) != nullptr)
        {
            m_Samplers.push_back(v);
            return true;
        }
        size_t size = 0, alignment = 0;
        UniformLayout(v.type, &size, &alignment);
        // Types that Metal could name but UniformLayout does not list, such as mat3 or int, are
        // refused here.
        if (size == 0)
            return Fail("a uniform of type " + v.type);
        m_Uniforms.push_back(v);
        return true;
    }
    if (MetalType(v.type).empty())
        return Fail("a stage variable of type " + v.type);
    // In ES 3 the words "in" and "out" change meaning with the stage: a vertex "in" is an
    // attribute, while a vertex "out" and a fragment "in" are both varyings.
    if (qualifier == "attribute" || (qualifier == "in" && m_Vertex))
    {
        if (!m_Vertex)
            return Fail("an attribute in the fragment stage");
        if (ChannelOf(v.name) == nullptr)
            return Fail("the attribute " + v.name + " reads no known channel");
        m_Attributes.push_back(v);
        return true;
    }
    if (qualifier == "varying" || (qualifier == "out" && m_Vertex) || (qualifier == "in" && !m_Vertex))
    {
        m_Varyings.push_back(v);
        return true;
    }
    if (qualifier == "out" && !m_Vertex)
    {
        // A location of -1 means that no layout was given. The first output may lack one and goes
        // to target 0; a later output without one is refused, because its target would be
        // ambiguous.
        if (location < 0 && !m_FragmentOutputs.empty())
            return Fail("more than one fragment output without a location");
        const int target = std::max(location, 0);
        if (target > 3)
            return Fail("a fragment output past the fourth target");
        m_FragmentOutputs[v.name] = target;
        return true;
    }
    if (location >= 0)
        return Fail("a location on a " + qualifier);
    return Fail("a global qualified " + qualifier);
}

// Takes a function apart into head, parameters and body, where `open` and `close` are the braces
// of the body. For main just the body is kept, as SubProgramBody writes the entry function's
// signature itself. Other functions are appended to m_Globals in source order, so each is defined
// ahead of later ones that call it.
bool StageTranslator::Function(const std::vector<Token>& t, size_t begin, size_t open, size_t close)
{
    std::vector<std::string> head;
    size_t parameters = open;
    for (size_t i = begin; i < open; ++i)
    {
        if (t[i].kind == TokenKind::kPunct && t[i].text == "(")
        {
            parameters = i;
            break;
        }
        if (!IsBlank(t[i]) && !IsPrecision(t[i].text))
            head.push_back(t[i].text);
    }
    // The two words must be return type and name. A struct definition also has two words but no
    // '(', so `parameters` stays at `open` and it is refused.
    if (head.size() != 2 || parameters == open)
        return Fail("a function head of a form not carried");
    const size_t parametersEnd = Closing(t, parameters, open);
    const bool isMain = head[1] == "main";
    std::string body;
    if (!Expression(t, open + 1, close, isMain, &body))
        return false;
    if (isMain)
    {
        m_Main = body;
        return true;
    }
    if (MetalType(head[0]).empty())
        return Fail("a function returning " + head[0]);
    // Parameters: precision dropped, types renamed, out and inout passed by reference.
    std::string list;
    bool byReference = false;
    for (size_t i = parameters + 1; i < parametersEnd; ++i)
    {
        const Token& token = t[i];
        if (token.kind == TokenKind::kWord && IsPrecision(token.text))
            continue;
        if (token.kind == TokenKind::kWord && token.text == "in")
            continue;
        if (token.kind == TokenKind::kWord && (token.text == "out" || token.text == "inout"))
        {
            // Remembers the qualifier until the type arrives, which then takes the '&'. "inout
            // highp vec3 c" becomes "thread float3& c".
            byReference = true;
            list += "thread ";
            continue;
        }
        if (token.kind == TokenKind::kWord && !MetalType(token.text).empty())
        {
            list += MetalType(token.text) + (byReference ? "&" : "");
            byReference = false;
            continue;
        }
        if (token.kind == TokenKind::kSpace)
        {
            // Dropped words leave their spaces behind; this keeps them from doubling or from
            // opening the list.
            if (!list.empty() && list.back() != ' ' && list.back() != '(')
                list += ' ';
            continue;
        }
        list += token.text;
    }
    m_Functions.insert(head[1]);
    m_Globals += MetalType(head[0]) + " " + head[1] + "(" + list + ")\n{" + body + "}\n";
    return true;
}

// Appends the translation of the tokens from begin up to end to *out. Words are rewritten, while
// blanks, comments, numbers and punctuation are copied as they stand. It calls itself for the
// arguments of functions whose form changes; the arguments of other calls are simply met by later
// turns of the loop. After a failure *out may hold partial text, which the callers drop.
bool StageTranslator::Expression(const std::vector<Token>& t, size_t begin, size_t end, bool inMain, std::string* out)
{
    // Looks back no further than `begin`, so the first word of a range has no predecessor.
    const auto previousSolid = [&](size_t i) -> const Token* {
        while (i > begin)
        {
            --i;
            if (!IsBlank(t[i]))
                return &t[i];
        }
        return nullptr;
    };
    // Splits an argument list at its outer commas by jumping over nested brackets: "(a, f(b, c))"
    // gives the two ranges a and f(b, c). An empty list gives no range at all. The ranges may
    // still have blanks at their ends.
    const auto arguments = [&](size_t open, size_t closeAt) {
        std::vector<std::pair<size_t, size_t>> ranges;
        size_t from = open + 1;
        for (size_t i = open + 1; i < closeAt; ++i)
        {
            if (t[i].kind != TokenKind::kPunct)
                continue;
            if (t[i].text == "(" || t[i].text == "[")
                i = Closing(t, i, closeAt);
            else if (t[i].text == ",")
            {
                ranges.push_back({from, i});
                from = i + 1;
            }
        }
        if (NextSolid(t, from, closeAt) < closeAt || !ranges.empty())
            ranges.push_back({from, closeAt});
        return ranges;
    };
    std::string& s = *out;
    for (size_t i = begin; i < end; ++i)
    {
        const Token& token = t[i];
        if (token.kind == TokenKind::kDirective)
        {
            s += token.text;
            continue;
        }
        if (token.kind != TokenKind::kWord)
        {
            s += token.text;
            continue;
        }
        const Token* before = previousSolid(i);
        // Tested before the renaming below, so a member whose name equals that of a type or a
        // uniform keeps it.
        if (before != nullptr && before->kind == TokenKind::kPunct && before->text == ".")
        {
            s += token.text; // a swizzle or a field
            continue;
        }
        const std::string& w = token.text;
        if (IsPrecision(w))
        {
            // Steps to just before the next solid token, and the loop's own increment lands on it.
            // The blanks after the precision word go with it, so "highp vec3 n" becomes "float3
            // n".
            i = NextSolid(t, i + 1, end) - 1;
            continue;
        }
        const size_t next = NextSolid(t, i + 1, end);
        const bool call = next < end && t[next].kind == TokenKind::kPunct && t[next].text == "(";
        // Stage inputs, outputs and uniforms become parameters and a local of the entry function.
        // Another function has no access to them, so a read there cannot be written in Metal and
        // is refused.
        if (!inMain && IsGlobal(w))
            return Fail("the function reads the global " + w);
        if (w == "discard")
        {
            s += "discard_fragment()";
            continue;
        }
        if (w == "return" && inMain)
        {
            // The entry function returns the output struct, so an early return from main has to
            // hand over what has been written so far.
            s += "return _mtl_o";
            continue;
        }
        // This covers constructors as well as declarations: "vec4(1.0)" becomes "float4(1.0)",
        // with the brackets copied by later turns.
        if (!MetalType(w).empty())
        {
            s += MetalType(w);
            continue;
        }
        if (call)
        {
            const size_t closeAt = Closing(t, next, end);
            if (closeAt >= end)
                return Fail("a call to " + w + " has no end");
            const auto lookup = std::find_if(std::begin(kTextureLookups), std::end(kTextureLookups),
                                             [&](const TextureLookup& l) { return w == l.name; });
            const auto comparison = ComparisonFunctions().find(w);
            // These calls have their arguments moved or wrapped, so the whole list is parsed here.
            // Other calls need at most a new name.
            if (lookup != std::end(kTextureLookups) || comparison != ComparisonFunctions().end() || w == "atan" ||
                w == "mod")
            {
                const auto ranges = arguments(next, closeAt);
                std::vector<std::string> args;
                for (size_t a = 0; a < ranges.size(); ++a)
                {
                    const auto& range = ranges[a];
                    std::string arg;
                    // A lookup's sampler is named as it is, not read as a value.
                    if (a == 0 && lookup != std::end(kTextureLookups))
                        arg = "sampler";
                    else if (!Expression(t, range.first, range.second, inMain, &arg))
                        return false;
                    const size_t first = arg.find_first_not_of(" \t\n");
                    const size_t last = arg.find_last_not_of(" \t\n");
                    args.push_back(first == std::string::npos ? std::string() : arg.substr(first, last - first + 1));
                }
                if (lookup != std::end(kTextureLookups))
                {
                    // The sampler's name is read from the tokens and not from `args`, where a
                    // placeholder stands for it.
                    const size_t first = ranges.empty() ? end : NextSolid(t, ranges[0].first, ranges[0].second);
                    const std::string sampler = first < end ? t[first].text : std::string();
                    const bool known = std::any_of(m_Samplers.begin(), m_Samplers.end(),
                                                   [&](const Variable& v) { return v.name == sampler; });
                    if (!known || args.size() < 2 || args.size() > 3)
                        return Fail("a texture lookup not on a sampler uniform");
                    // Metal calls the lookup on the texture and passes a separate sampler object.
                    // With a varying uv in the fragment stage, texture2D(_MainTex, uv) becomes
                    // _MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv). A third argument is wrapped by
                    // the lookup's `extra`, for example as level(0.0) for textureLod.
                    s += sampler + ".sample(_mtlsmp_" + sampler + ", " + args[1];
                    if (args.size() == 3)
                        s += std::string(", ") + lookup->extra + "(" + args[2] + ")";
                    s += ")";
                }
                else if (comparison != ComparisonFunctions().end())
                {
                    if (args.size() != 2)
                        return Fail(w + " takes two arguments");
                    // The outer brackets keep the operator from binding to whatever surrounds the
                    // former call.
                    s += "(" + args[0] + " " + comparison->second + " " + args[1] + ")";
                }
                else if (w == "mod")
                {
                    // GLSL's modulo rounds the quotient down; Metal's fmod truncates it.
                    if (args.size() != 2)
                        return Fail("mod takes two arguments");
                    // For mod(-1.0, 4.0) this gives -1 - 4 * floor(-0.25) = 3, where fmod would
                    // give -1. The brackets round each argument keep sums such as a + b together.
                    s += "((" + args[0] + ") - (" + args[1] + ") * floor((" + args[0] + ") / (" + args[1] + ")))";
                }
                else
                {
                    // GLSL overloads atan for one and two arguments; in Metal the form with two is
                    // atan2.
                    s += args.size() == 2 ? "atan2(" + args[0] + ", " + args[1] + ")" : "atan(" + args[0] + ")";
                }
                // The whole call has been written, so the loop goes on after its closing bracket.
                i = closeAt;
                continue;
            }
            if (w == "shadow2D" || w == "shadow2DEXT" || w == "texture2DProj" || w == "textureProj")
                return Fail("the lookup " + w + " is not carried");
            const auto renamed = RenamedFunctions().find(w);
            s += renamed != RenamedFunctions().end() ? renamed->second : w;
            continue;
        }
        if (w == "gl_FragData")
        {
            // A constant index of the four targets.
            const size_t open = next;
            if (open >= end || t[open].text != "[")
                return Fail("gl_FragData without an index");
            const size_t closeAt = Closing(t, open, end);
            std::string index;
            for (size_t k = open + 1; k < closeAt; ++k)
                if (!IsBlank(t[k]))
                    index += t[k].text;
            // The index must be a literal digit because each target is a separate struct member:
            // gl_FragData[2] becomes _mtl_o._glesFragData_2.
            if (index.size() != 1 || index[0] < '0' || index[0] > '3')
                return Fail("gl_FragData[" + index + "]");
            m_LastTarget = std::max(m_LastTarget, index[0] - '0');
            s += "_mtl_o._glesFragData_" + index;
            i = closeAt;
            continue;
        }
        const auto output = m_FragmentOutputs.find(w);
        if (w == "gl_FragColor" || output != m_FragmentOutputs.end())
        {
            // gl_FragColor writes target 0; a declared output writes the target that Declaration
            // gave it.
            const int target = output != m_FragmentOutputs.end() ? output->second : 0;
            m_LastTarget = std::max(m_LastTarget, target);
            s += "_mtl_o._glesFragData_" + std::to_string(target);
            continue;
        }
        if (w == "gl_Position" || w == "gl_PointSize")
        {
            if (!m_Vertex)
                return Fail(w + " in the fragment stage");
            m_PointSize = m_PointSize || w == "gl_PointSize";
            s += "_mtl_o." + w;
            continue;
        }
        if (w == "gl_FragCoord")
        {
            if (m_Vertex)
                return Fail("gl_FragCoord in the vertex stage");
            m_FragCoord = true;
            s += "_mtl_i.gl_FragCoord";
            continue;
        }
        // This has to follow the branches for the built-ins handled above, as it refuses whatever
        // else begins with "gl_".
        if (w.rfind("gl_", 0) == 0)
            return Fail("the built-in " + w + " is not carried");
        const auto has = [&](const std::vector<Variable>& list) {
            return std::any_of(list.begin(), list.end(), [&](const Variable& v) { return v.name == w; });
        };
        // A lookup reads its sampler without coming through here, so a sampler met at this point
        // is used as a value, for example passed to a function.
        if (has(m_Samplers))
            return Fail("the sampler " + w + " outside a lookup");
        // A varying belongs to the output struct in the vertex stage and to the input struct in
        // the fragment stage. Names found in no list, such as locals, are copied unchanged.
        if (has(m_Attributes))
            s += "_mtl_i." + w;
        else if (has(m_Varyings))
            s += (m_Vertex ? "_mtl_o." : "_mtl_i.") + w;
        else if (has(m_Uniforms))
            s += "_mtl_u." + w;
        else
            s += w;
    }
    return true;
}

// Formats what Translate collected: the binding lines first, then one quoted text with the
// structs, the globals and the entry function. A position in a list is also the binding index.
// Attribute k is ATTRk outside the text and attribute(k) inside it, and sampler k takes texture
// and sampler slot k. The two sides agree because the same loop writes both, so keep them
// together.
std::string StageTranslator::SubProgramBody() const
{
    std::string bindings;
    std::string input, output, uniforms;
    for (size_t k = 0; k < m_Attributes.size(); ++k)
    {
        const std::string index = std::to_string(k);
        bindings += std::string("Bind \"") + ChannelOf(m_Attributes[k].name) + "\" ATTR" + index + "\n";
        input += "  " + MetalType(m_Attributes[k].type) + " " + m_Attributes[k].name + " [[attribute(" + index + ")]];\n";
    }
    if (m_Vertex)
        output += "  float4 gl_Position [[position]];\n";
    if (m_PointSize)
        output += "  float gl_PointSize [[point_size]];\n";
    // The members carry no index. Metal matches them between the vertex output and the fragment
    // input by name, which is why the names must be the same in both stages.
    for (const Variable& v : m_Varyings)
        (m_Vertex ? output : input) += "  " + MetalType(v.type) + " " + v.name + ";\n";
    if (m_FragCoord)
        input += "  float4 gl_FragCoord [[position]];\n";
    // Runs for the fragment stage only. m_LastTarget starts at 0, so at least one colour target is
    // declared.
    for (int k = 0; !m_Vertex && k <= m_LastTarget; ++k)
        output += "  float4 _glesFragData_" + std::to_string(k) + " [[color(" + std::to_string(k) + ")]];\n";

    // The uniforms in declaration order, each at its Metal alignment.
    size_t offset = 0, structAlignment = 1;
    std::string values;
    for (const Variable& v : m_Uniforms)
    {
        size_t size = 0, alignment = 1;
        UniformLayout(v.type, &size, &alignment);
        // Rounds the offset up to the type's alignment. A float at 0 ends at 4, so a vec4 after it
        // goes to (4 + 15) / 16 * 16 = 16, and a vec2 after that to 32. These offsets must match
        // the layout Metal gives the struct written below in the same order, or values would land
        // in the wrong members.
        offset = (offset + alignment - 1) / alignment * alignment;
        structAlignment = std::max(structAlignment, alignment);
        const std::string at = std::to_string(offset);
        // Declaration admits only types that have a layout, so the last case is a vector. Cutting
        // "vec" off "vec3" leaves its component count, 3.
        if (v.type == "mat4")
            values += "Matrix " + at + " [" + v.name + "]\n";
        else if (v.type == "float")
            values += "Float " + at + " [" + v.name + "]\n";
        else
            values += "Vector " + at + " [" + v.name + "] " + v.type.substr(3) + "\n";
        uniforms += "  " + MetalType(v.type) + " " + v.name + ";\n";
        offset += size;
    }
    // The block is padded to its largest alignment, as a struct is: contents that end at 40 with
    // alignment 16 make 48 bytes.
    const size_t blockSize = (offset + structAlignment - 1) / structAlignment * structAlignment;
    if (!m_Uniforms.empty())
        bindings += "ConstBuffer \"$Globals\" " + std::to_string(blockSize) + "\n" + values + "BindCB \"$Globals\" 0\n";

    std::string parameters;
    // The parameter is written under the same condition as its struct below; a stage without
    // inputs has neither.
    if (!input.empty())
        parameters += "xlatMtlShaderInput _mtl_i [[stage_in]]";
    if (!m_Uniforms.empty())
        parameters += std::string(parameters.empty() ? "" : ", ") + "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]";
    for (size_t k = 0; k < m_Samplers.size(); ++k)
    {
        const std::string index = std::to_string(k);
        const Variable& v = m_Samplers[k];
        bindings += "SetTexture " + index + " [" + v.name + "] " + TextureDimension(v.type) + " " + index + "\n";
        parameters += std::string(parameters.empty() ? "" : ", ") + MetalTextureType(v.type) + " " + v.name +
                      " [[texture(" + index + ")]], sampler _mtlsmp_" + v.name + " [[sampler(" + index + ")]]";
    }

    std::string source = "#include <metal_stdlib>\nusing namespace metal;\n";
    if (!input.empty())
        source += "struct xlatMtlShaderInput {\n" + input + "};\n";
    source += "struct xlatMtlShaderOutput {\n" + output + "};\n";
    if (!m_Uniforms.empty())
        source += "struct xlatMtlShaderUniform {\n" + uniforms + "};\n";
    source += m_Globals;
    // The body of main sits in braces of its own, and when it runs to its end it reaches the final
    // return. The globals are written before it, because the body may call those functions.
    source += std::string(m_Vertex ? "vertex" : "fragment") + " xlatMtlShaderOutput xlatMtlMain (" + parameters +
              ")\n{\n  xlatMtlShaderOutput _mtl_o;\n  {" + m_Main + "}\n  return _mtl_o;\n}\n";
    return bindings + "\"" + (m_Vertex ? "metal_vs" : "metal_fs") + "\n" + source + "\"";
}

// ---- the shader text ----

// A token of the shader text: a word, a quoted string or one character; comments are skipped.
struct ShaderToken
{
    // Offsets into the scanned text, with `end` one past the last character. The token holds no
    // copy, so Text and Unquoted must be given the same string that was scanned.
    size_t begin, end;
    char kind; // 'w' word, 's' string, 'p' punctuation
    std::string Text(const std::string& s) const { return s.substr(begin, end - begin); }
    // Drops one character at either end, so it is meant for string tokens with both quotes.
    std::string Unquoted(const std::string& s) const { return s.substr(begin + 1, end - begin - 2); }
};

// Records positions instead of text, so that insertions can later be placed in the original. A
// quoted program becomes a single token, which hides the words and braces of its GLSL from the
// searches below.
std::vector<ShaderToken> ScanShader(const std::string& s)
{
    std::vector<ShaderToken> tokens;
    size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/')
        {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '"')
        {
            // A string ends at the next quote, with no escapes. A string that is not closed runs
            // to the end of the text.
            const size_t close = s.find('"', i + 1);
            const size_t end = close == std::string::npos ? s.size() : close + 1;
            tokens.push_back({i, end, 's'});
            i = end;
            continue;
        }
        if (IsWordChar(c))
        {
            size_t j = i;
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            tokens.push_back({i, j, 'w'});
            i = j;
            continue;
        }
        tokens.push_back({i, i + 1, 'p'});
        ++i;
    }
    return tokens;
}

// Counts punctuation tokens only, so braces inside quoted programs do not disturb the depth. Gives
// t.size() when the block is never closed.
size_t ClosingBrace(const std::vector<ShaderToken>& t, const std::string& s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i)
    {
        if (t[i].kind != 'p')
            continue;
        if (s[t[i].begin] == '{')
            ++depth;
        else if (s[t[i].begin] == '}' && --depth == 0)
            return i;
    }
    return t.size();
}

// The bound is tested first, so callers may ask about a position past the last token.
bool IsWord(const std::vector<ShaderToken>& t, const std::string& s, size_t i, const char* word)
{
    return i < t.size() && t[i].kind == 'w' && t[i].Text(s) == word;
}

bool IsPunct(const std::vector<ShaderToken>& t, const std::string& s, size_t i, char c)
{
    return i < t.size() && t[i].kind == 'p' && s[t[i].begin] == c;
}

// `Program "<kind>" {` at i: the index of its opening brace, or t.size().
size_t ProgramOpen(const std::vector<ShaderToken>& t, const std::string& s, size_t i, const char* kind)
{
    if (IsWord(t, s, i, "Program") && i + 2 < t.size() && t[i + 1].kind == 's' && t[i + 1].Unquoted(s) == kind &&
        IsPunct(t, s, i + 2, '{'))
        return i + 2;
    return t.size();
}

// Text to be put in front of offset `at`, which counts in the text as it was before the first
// insertion.
struct Insertion
{
    size_t at;
    std::string text;
};
} // namespace

// Splits one GLES text into its stages, translates both and checks that they fit together. *out is
// written at the very end, so a failure leaves it as it was. The vertex stage may declare varyings
// that the fragment stage does not read, but not the other way round, and types must agree as well
// as names.
bool TranslateGlesProgramToMetal(const std::string& glsl, MetalStageSubPrograms* out, std::string* why)
{
    std::string ignored;
    // The translators need a string to write to even when the caller wants no reason. It is
    // cleared because Fail keeps a text that is already there.
    std::string* reason = why != nullptr ? why : &ignored;
    reason->clear();
    std::string shared;
    // The fragment block is taken out first and the vertex block from what remains. The rest is
    // common to both stages and goes in front of each, so its declarations are known before the
    // stage's own code.
    const std::string fragment = ExtractDefineBlock("FRAGMENT", glsl, &shared);
    std::string rest;
    const std::string vertex = ExtractDefineBlock("VERTEX", shared, &rest);
    if (vertex.empty() || fragment.empty())
    {
        *reason = "the text has no vertex or no fragment stage";
        return false;
    }
    // A block for a further stage would still be in the common text and would be read as part of
    // both stages.
    for (const char* other : {"#ifdef GEOMETRY", "#ifdef HULL", "#ifdef DOMAIN"})
        if (rest.find(other) != std::string::npos)
        {
            *reason = "the text has a stage Metal programs here do not carry";
            return false;
        }
    StageTranslator vertexStage(true, reason), fragmentStage(false, reason);
    if (!vertexStage.Translate(rest + vertex) || !fragmentStage.Translate(rest + fragment))
        return false;
    // The fragment stage reads what the vertex stage writes, by name.
    for (const Variable& v : fragmentStage.Varyings())
        if (std::none_of(vertexStage.Varyings().begin(), vertexStage.Varyings().end(),
                         [&](const Variable& w) { return w.name == v.name && w.type == v.type; }))
        {
            *reason = "the fragment stage reads " + v.name + ", which the vertex stage does not write";
            return false;
        }
    out->vertex = vertexStage.SubProgramBody();
    out->fragment = fragmentStage.SubProgramBody();
    return true;
}

// Returns the shader text with Metal programs added to its vertex and fragment blocks. The
// insertions are gathered during the scan and applied at the end, so the token offsets stay valid
// throughout. When nothing was translated, the text comes back unchanged.
std::string WithMetalPrograms(const std::string& shaderText)
{
    const std::string& s = shaderText;
    const std::vector<ShaderToken> t = ScanShader(s);
    std::vector<Insertion> insertions;
    for (size_t i = 0; i < t.size(); ++i)
    {
        const size_t vpOpen = ProgramOpen(t, s, i, "vp");
        if (vpOpen == t.size())
            continue;
        // A vertex block that is never closed ends the search; insertions gathered before it are
        // still applied.
        const size_t vpClose = ClosingBrace(t, s, vpOpen);
        if (vpClose == t.size())
            break;
        std::string vertexPrograms, fragmentPrograms;
        std::set<std::string> variants;
        // A block that already has a Metal program is left alone, so running this over its own
        // output does not add the programs twice.
        bool hasMetal = false;
        for (size_t k = vpOpen + 1; k < vpClose; ++k)
        {
            if (!IsWord(t, s, k, "SubProgram") || k + 2 >= vpClose || t[k + 1].kind != 's' || !IsPunct(t, s, k + 2, '{'))
                continue;
            const std::string platforms = t[k + 1].Unquoted(s);
            const size_t bodyClose = ClosingBrace(t, s, k + 2);
            hasMetal = hasMetal || platforms.find("metal") != std::string::npos;
            // `blob` ends up as the last quoted string of the body outside the keyword list, so
            // quoted names in earlier binding lines are overwritten by the program text.
            std::string keywords, blob;
            for (size_t b = k + 3; b < bodyClose; ++b)
            {
                if (IsWord(t, s, b, "Keywords") && IsPunct(t, s, b + 1, '{'))
                {
                    const size_t keywordsClose = ClosingBrace(t, s, b + 1);
                    // Taken as source text, from the word itself to the closing brace. It serves
                    // both as the key in `variants` and as the line copied into the Metal program.
                    keywords = s.substr(t[b].begin, t[keywordsClose].end - t[b].begin);
                    b = keywordsClose;
                }
                else if (t[b].kind == 's')
                    blob = t[b].Unquoted(s);
            }
            // Continues behind this program, so nothing in its body is taken for another one.
            k = bodyClose;
            // The search for "gles" also matches "gles3", so both dialects come through here. The
            // blob's own marker is checked as well.
            if (platforms.find("gles") == std::string::npos || blob.rfind("!!GLES", 0) != 0)
                continue;
            // One Metal variant per keyword set: the ES 2 and ES 3 texts of a variant draw alike.
            if (!variants.insert(keywords).second)
                continue;
            // Six is the length of "!!GLES". The loop then skips the letters or digits attached to
            // it, so for "!!GLES3" the GLSL starts at the character after the 3.
            size_t prefix = 6;
            while (prefix < blob.size() && std::isalnum(static_cast<unsigned char>(blob[prefix])) != 0)
                ++prefix;
            MetalStageSubPrograms metal;
            // A variant that cannot be translated is skipped without a message, and the others go
            // on.
            if (!TranslateGlesProgramToMetal(blob.substr(prefix), &metal, nullptr))
                continue;
            const std::string head = "\n        SubProgram \"metal \" { " + (keywords.empty() ? "" : keywords + "\n");
            // The two stages are appended together, so both blocks list the same variants in the
            // same order.
            vertexPrograms += head + metal.vertex + " }";
            fragmentPrograms += head + metal.fragment + " }";
        }
        if (hasMetal || vertexPrograms.empty())
        {
            i = vpClose;
            continue;
        }
        // Lands just before the closing brace of the vertex block, after its existing programs.
        insertions.push_back({t[vpClose].begin, vertexPrograms + "\n      "});
        // The pass's fragment block, if it has one after the vertex block; else a new one.
        size_t fpOpen = t.size();
        // Counts braces from the end of the vertex block. Falling below 0 means the enclosing pass
        // has closed, and blocks are considered only at depth 0. Meeting another Pass or vertex
        // block there also ends the search, so a fragment block that belongs to a different pass
        // is not picked up.
        int depth = 0;
        for (size_t k = vpClose + 1; k < t.size() && fpOpen == t.size(); ++k)
        {
            if (IsPunct(t, s, k, '{'))
                ++depth;
            else if (IsPunct(t, s, k, '}') && --depth < 0)
                break;
            else if (depth == 0 && (IsWord(t, s, k, "Pass") || ProgramOpen(t, s, k, "vp") != t.size()))
                break;
            else if (depth == 0)
                fpOpen = ProgramOpen(t, s, k, "fp");
        }
        if (fpOpen != t.size())
            insertions.push_back({t[ClosingBrace(t, s, fpOpen)].begin, fragmentPrograms + "\n      "});
        else
            insertions.push_back({t[vpClose].end, "\n      Program \"fp\" {" + fragmentPrograms + "\n      }"});
        i = vpClose;
    }
    std::string result = s;
    // Applied from the back of the text to the front, because an insertion shifts what lies behind
    // it. Ten characters put in at 50 would move a place at 80 to 90; doing 80 first leaves 50
    // where it was.
    std::sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) { return a.at > b.at; });
    for (const Insertion& insertion : insertions)
        result.insert(insertion.at, insertion.text);
    return result;
}
