/*
 * Pins down three building blocks of the shader parse tree without running the parser: which
 * subprograms a renderer leaves out, which vertex channel pairs may be bound, and which render
 * state a root scope starts from. The first two go through tables of cases, and the channel test
 * then follows the masks through a bind and a merge. The last needs the property name table
 * started first, because default values can refer to properties by name index.
 */
#include "Runtime/Tintlore/ParseTree.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"

#include <gtest/gtest.h>

using namespace Tintlore;

TEST(ParseTree, SubProgramPlatformFilter)
{
    const std::vector<std::string> gles3Words = {"gles3 "};
    struct Case
    {
        int kind;
        const char* platform;
        std::vector<std::string> words;
        bool excluded;
    };
    // Platform words carry their trailing blank, so "gles3 " is found in "gles gles3 " but not in
    // "gles ". One match among several words is enough, as the GLCore row shows. A null platform
    // is kept, while an empty word list excludes "gles " for GLES2.
    const Case cases[] = {
        {kParserRendererGLES3, "gles3 ", gles3Words, false},
        {kParserRendererGLES3, "gles gles3 ", gles3Words, false},
        {kParserRendererGLES3, "gles ", gles3Words, true},
        {kParserRendererGLES3, "gles3", gles3Words, true}, // no trailing blank
        {kParserRendererGLES3, nullptr, gles3Words, false},
        {kParserRendererGLES2, "gles ", {}, true},
        {kParserRendererGLCore, "glcore ", {"glcore ", "gles "}, false},
        {kParserRendererMetal, "anything", {}, false},
        {1, "d3d9 d3d11", {}, false},
        {2, "d3d9", {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubProgramPlatformExcluded(c.kind, c.platform, c.words), c.excluded)
            << c.kind << " " << (c.platform ? c.platform : "(null)");
}

TEST(ParseTree, ChannelBindingValidity)
{
    struct Case
    {
        int source, component;
        bool valid;
    };
    const Case cases[] = {
        {0, 0, true}, {1, 2, true}, {2, 1, true}, {5, 20, true}, {7, 11, true}, {3, -1, true},
        {1, 1, false}, {0, 3, false}, {2, 2, false}, {8, 4, false}, {3, 2, false},
    };
    for (const Case& c : cases)
    {
        // A fresh set for each pair, so the count below is that pair's own: none when valid,
        // exactly one when not.
        ShaderErrorSet errors;
        EXPECT_EQ(IsValidChannelBinding(c.source, c.component, errors), c.valid) << c.source << " to " << c.component;
        ASSERT_EQ(errors.size(), c.valid ? 0u : 1u);
        if (!c.valid)
        {
            EXPECT_EQ(errors.begin()->text, "Invalid channel binding (" + std::to_string(c.source) + " to " +
                                                std::to_string(c.component) + ")");
            EXPECT_EQ(errors.begin()->line, 0);
        }
    }

    // A checked invalid binding records nothing; a merge overrides only what the other map binds.
    ShaderErrorSet errors;
    ParserChannelMap map;
    map.Bind(1, 1, true, errors);
    EXPECT_EQ(map.targetMask, 0u);
    EXPECT_EQ(map.sourceMask, 0u);
    map.Bind(0, 0, true, errors);
    ParserChannelMap other;
    other.Bind(2, 1, true, errors);
    // source is indexed by target. Target 0 keeps source 0 and target 1 takes source 2 from the
    // other map, so the target mask is 1 | 2 = 3 and the source mask is 1 | 4 = 5.
    map.Merge(other);
    EXPECT_EQ(map.source[0], 0);
    EXPECT_EQ(map.source[1], 2);
    EXPECT_EQ(map.targetMask, 3u);
    EXPECT_EQ(map.sourceMask, 5u);
    // An unknown channel name (-1) has no source bit to set.
    map.Bind(-1, 20, true, errors);
    EXPECT_EQ(map.sourceMask, 5u);
}

TEST(ParseTree, RootDefaults)
{
    FastPropertyName::StaticInitialize();
    ParserState root;
    root.ApplyRootDefaults();
    const ParserRenderState& rs = root.renderState;
    EXPECT_EQ(rs.zTest.value, 4.0f);
    EXPECT_EQ(rs.cull.value, 2.0f);
    EXPECT_EQ(rs.colorMask.value, 15.0f);
    EXPECT_EQ(rs.color.w.value, 1.1f);
    EXPECT_EQ(rs.diffuse.w.value, 1.0f);
    EXPECT_EQ(rs.stencil[ParserRenderState::kStencilBack + ParserRenderState::kStencilComp].value, 8.0f);
    EXPECT_EQ(rs.stencil[ParserRenderState::kStencilWriteMask].value, 255.0f);
    EXPECT_EQ(rs.fogMode, -1);
    EXPECT_EQ(rs.gpuProgramId, -1);
    FastPropertyName fogColor;
    fogColor.Init("olvex_FogColor");
    // Rules out -1 first; otherwise the next check could pass with both indices unset.
    EXPECT_NE(fogColor.index, -1);
    EXPECT_EQ(rs.fogColor.name, fogColor.index);
    EXPECT_EQ(rs.channels.source[27], -1);
    // The checks above are EXPECTs, which carry on after a failure, so this cleanup is still
    // reached.
    FastPropertyName::StaticCleanup();
}
