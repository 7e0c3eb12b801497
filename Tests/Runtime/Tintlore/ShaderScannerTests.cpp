#include "Runtime/Tintlore/ShaderScanner.h"

#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tintlore;

namespace
{
// One token as a short text: the code (or the character) and its value.
std::string Describe(int token, const TokenValue& value)
{
    std::ostringstream out;
    if (token < FIRST_WORD_TOKEN)
        return std::string(1, static_cast<char>(token));
    switch (token)
    {
        case IDENTIFIER: out << "id:" << value.text; break;
        case STRING: out << "str:" << value.text; break;
        case BRACKETED: out << "br:" << value.text; break;
        case NUMBER: out << "num:" << value.number; break;
        default: out << "t" << token - FIRST_WORD_TOKEN << ":" << value.intValue; break;
    }
    return out.str();
}

struct Scan
{
    ShaderErrorSet errors;
    ShaderScanner scanner{errors};
    std::vector<std::string> tokens;
    std::vector<int> codes;
    std::vector<int> lines;

    explicit Scan(const std::string& text)
    {
        scanner.BeginScan(text.data(), text.size());
        for (int token; (token = scanner.NextToken()) != 0;)
        {
            codes.push_back(token);
            tokens.push_back(Describe(token, scanner.Value()));
            lines.push_back(scanner.Line());
        }
        scanner.EndScan();
    }
    std::string Joined() const
    {
        std::string out;
        for (const std::string& token : tokens)
            out += (out.empty() ? "" : " ") + token;
        return out;
    }
    std::string Messages() const
    {
        std::string out;
        for (const ShaderErrorEntry& entry : errors)
            out += (entry.isWarning ? "W" : "E") + std::to_string(entry.line) + ":" + entry.text + ";";
        return out;
    }
};

std::string Tok(int token, int value = 0)
{
    return "t" + std::to_string(token - FIRST_WORD_TOKEN) + ":" + std::to_string(value);
}
} // namespace

TEST(ShaderScanner, WordsNumbersAndLexemes)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Shader \"x\" {}", Tok(SHADER) + " str:x { }"},
        {"SHADER \"x\" {}", Tok(SHADER) + " str:x { }"},
        {"Shaders", "id:Shaders"},
        {"-0.5 .5 -.5 3.", "num:-0.5 num:0.5 num:-0.5 num:3"},
        {"+1", "+ num:1"},
        {"1e5", "num:1 id:e5"},
        {"- . 7.25", "- . num:7.25"},
        // A quoted text has no escapes: the backslash ends the string, the rest is scanned anew.
        {"\"a\\\"b\"", "str:a\\ id:b \""},
        {"[_Color.x] [My Prop (1, 2)] [ x] [9]", "br:_Color.x br:My Prop (1, 2) [ id:x ] [ num:9 ]"},
        {"2D 3d Rect CUBE any", Tok(VAL_TEXDIM, 2) + " " + Tok(VAL_TEXDIM, 3) + " " + Tok(VAL_TEXDIM, 2) + " " +
                                    Tok(VAL_TEXDIM, 4) + " " + Tok(VAL_TEXDIM, 5)},
        {"#LINEX #line_", "id:#LINEX id:#line_"},
        {"On off True FALSE", Tok(TRUE) + " " + Tok(FALSE) + " " + Tok(TRUE) + " " + Tok(FALSE)},
        {"Blend SrcAlpha OneMinusSrcAlpha", Tok(BLEND) + " " + Tok(VAL_BLEND, 5) + " " + Tok(VAL_BLEND, 10)},
        {"BlendOp RevSub, HslLuminosity", Tok(BLENDOP) + " " + Tok(VAL_BLENDOP, 2) + " , " + Tok(VAL_BLENDOP, 35)},
        {"a // note\nb", "id:a id:b"},
        {"x /* outer /* inner */ still */ y", "id:x id:y"},
        {"@", "@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text).Joined(), c.expected) << c.text;
}

TEST(ShaderScanner, StartConditionsChangeTheMeaningOfWords)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"ColorMask RGB", Tok(COLORMASK) + " " + Tok(VAL_COLORMASK, 14)},
        {"ColorMask A", Tok(COLORMASK) + " " + Tok(VAL_COLORMASK, 1)},
        {"ColorMask 0", Tok(COLORMASK) + " " + Tok(VAL_COLORMASK, 0)},
        {"ColorMask rgbar", Tok(COLORMASK) + " " + Tok(VAL_COLORMASK, 15)},
        {"ColorMask RGBX", Tok(COLORMASK) + " id:RGBX"},
        {"ColorMask Off RGB", Tok(COLORMASK) + " " + Tok(FALSE) + " " + Tok(VAL_COLORMASK, 14)},
        {"Fog { Mode Global Color (1) }", Tok(FOG) + " { " + Tok(MODE) + " " + Tok(VAL_FOGMODE, -1) + " " +
                                              Tok(COLOR) + " ( num:1 ) }"},
        {"Fog { } Global", Tok(FOG) + " { } id:Global"},
        {"ZTest LEqual Less", Tok(ZTEST) + " " + Tok(VAL_CMP, 4) + " id:Less"},
        {"ZTest On Cull Back LESS", Tok(ZTEST) + " " + Tok(TRUE) + " " + Tok(CULL) + " " + Tok(VAL_CULL, 2) + " " +
                                        Tok(VAL_CMP, 2)},
        {"ZTest On Blend One One LESS", Tok(ZTEST) + " " + Tok(TRUE) + " " + Tok(BLEND) + " " + Tok(VAL_BLEND, 1) + " " +
                                            Tok(VAL_BLEND, 1) + " id:LESS"},
        {"Stencil { Pass Replace Comp Always } Pass", Tok(STENCIL) + " { " + Tok(STENCIL_PASS) + " " +
                                                         Tok(VAL_STENCILOP, 2) + " " + Tok(COMP) + " " + Tok(VAL_CMP, 8) +
                                                         " } " + Tok(PASS)},
        {"Bind \"normal\", texcoord7 Color", Tok(BIND) + " str:normal , " + Tok(VAL_CHANNEL, 11) + " " + Tok(COLOR)},
        {"Bind Color", Tok(BIND) + " " + Tok(VAL_CHANNEL, 1)},
        {"SetTexture [_MainTex] { combine texture * primary alpha double, previous  alpha One - constant }",
         Tok(SETTEXTURE) + " br:_MainTex { " + Tok(COMBINE) + " " + Tok(VAL_COMBSRC, 1) + " * " + Tok(VAL_COMBSRC, 7) +
             " " + Tok(DOUBLE) + " , " + Tok(VAL_COMBSRC, 0) + " id:alpha " + Tok(COMBINER_ONE) + " - " +
             Tok(VAL_COMBSRC, 2) + " }"},
        {"SetTexture [a] { TexGen CubeReflect combine texture }", Tok(SETTEXTURE) + " br:a { " + Tok(TEXGEN) + " " +
                                                                      Tok(VAL_TEXGEN, 0) + " " + Tok(COMBINE) + " " +
                                                                      Tok(VAL_COMBSRC, 1) + " }"},
        // A texture default without braces leaves the texture block's words in force.
        {"2D \"\" Color Range", Tok(VAL_TEXDIM, 2) + " str: id:Color id:Range"},
        {"2D \"\" {} Color Range", Tok(VAL_TEXDIM, 2) + " str: { } " + Tok(COLOR) + " " + Tok(RANGE)},
        {"ColorMaterial x{\n} AmbientAndDiffuse Emission", Tok(COLORMATERIAL) + " " + Tok(VAL_COLORMAT, 2) + " " +
                                                                Tok(EMISSION)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text).Joined(), c.expected) << c.text;
}

TEST(ShaderScanner, LinesAndDirectives)
{
    struct Case
    {
        const char* text;
        std::vector<int> lines;  // the line at each token
        std::string messages;
    };
    const Case cases[] = {
        {"a\nb\r\nc\n\rd\re", {1, 2, 3, 4, 5}, ""},
        {"a /* x\n /* y\n */ z\n */ b", {1, 4}, ""},
        {"\"two\nlines\" x", {2, 2}, ""},
        {"#LINE 40\nx\ny", {40, 41}, ""},
        {"#line 4 2\nx", {42}, ""},
        {"#LINE\nx", {0}, ""},
        {"a #warning look here\nb", {1, 1}, "W1:look here;"},
        {"a\n#error  broken\r\nb", {1, 3}, "E2:broken;"},
        {"ColorMaterial \n\n\n Emission x", {1, 1, 1}, ""},
    };
    for (const Case& c : cases)
    {
        Scan scan(c.text);
        EXPECT_EQ(scan.lines, c.lines) << c.text;
        EXPECT_EQ(scan.Messages(), c.messages) << c.text;
    }
}

TEST(ShaderScanner, ScannerErrorsAreRecordedAndEndTheScan)
{
    struct Case
    {
        const char* text;
        std::string tokens;
        std::string messages;
    };
    const Case cases[] = {
        {"a /* /* */ b", "id:a", "E1:Parse error: Block comment not closed (EOF in comment);"},
        {"a\n#LINE 12", "id:a", "E2:Parse error: EOF in #LINE directive;"},
        {"a #warning\nb", "id:a", "E1:Parse error: #warning not terminated;"},
        {"a #error   ", "id:a", "E1:Parse error: #error not terminated;"},
        {"a #error text at end", "id:a", "E1:Parse error: #error not terminated;"},
    };
    for (const Case& c : cases)
    {
        Scan scan(c.text);
        EXPECT_EQ(scan.Joined(), c.tokens) << c.text;
        EXPECT_EQ(scan.Messages(), c.messages) << c.text;
    }
}

TEST(ShaderScanner, EndedScanKeepsAnsweringZeroAndCanStartAgain)
{
    ShaderErrorSet errors;
    ShaderScanner scanner(errors);
    const std::string broken = "/* open";
    scanner.BeginScan(broken.data(), broken.size());
    EXPECT_EQ(scanner.NextToken(), 0);
    EXPECT_EQ(scanner.NextToken(), 0);
    scanner.EndScan();

    const std::string next = "Pass";
    scanner.BeginScan(next.data(), next.size());
    EXPECT_EQ(scanner.NextToken(), PASS);
    EXPECT_EQ(scanner.Line(), 1);
    EXPECT_EQ(scanner.NextToken(), 0);
    scanner.EndScan();
}
