/*
 * Declares, as one macro table, the native calls made for fonts, the GUI text and texture
 * components and the text generator, and expands it once here into keys. An include therefore
 * gives both the keys and the table itself, which another file can expand again with its own row
 * macro. Control passes from a wrapper, through the slot made from a row, to the native registered
 * against that row's key, so text and type have to change together. The generator's vertices,
 * characters and lines each have three rows: a count, a call that takes a target object, and one
 * that returns an array.
 */
#pragma once
// The internal calls behind Font, GUILayer, GUIText, GUITexture and TextGenerator (TextApi.cpp):
// one row each, with the wrapper's signature text and the native's type. TextApi.cpp makes its
// slots from the rows and every native registers against its row's key (namespace text_calls), so a
// native of another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_TEXT_CALLS(X)                                                                                     \
    X(GetOSInstalledFontNames, "OlvexEngine.Font::GetOSInstalledFontNames()", rt::ArrayBase*())                 \
    X(CreateFont, "OlvexEngine.Font::Internal_CreateFont(OlvexEngine.Font,System.String)", void(rt::Object*, rt::String* const*)) \
    X(CreateDynamicFont, "OlvexEngine.Font::Internal_CreateDynamicFont(OlvexEngine.Font,System.String[],System.Int32)", void(rt::Object*, rt::ArrayBase*, int32_t)) \
    X(HasCharacter, "OlvexEngine.Font::HasCharacter(System.Char)", bool(rt::Object*, uint16_t))                 \
    X(GetFontNames, "OlvexEngine.Font::get_fontNames()", rt::ArrayBase*(rt::Object*))                           \
    X(SetFontNames, "OlvexEngine.Font::set_fontNames(System.String[])", void(rt::Object*, rt::ArrayBase*))      \
    X(GetCharacterInfos, "OlvexEngine.Font::get_characterInfo()", rt::ArrayBase*(rt::Object*))                  \
    X(SetCharacterInfos, "OlvexEngine.Font::set_characterInfo(OlvexEngine.CharacterInfo[])", void(rt::Object*, rt::ArrayBase*)) \
    X(RequestCharacters, "OlvexEngine.Font::RequestCharactersInTexture(System.String,System.Int32,OlvexEngine.FontStyle)", void(rt::Object*, rt::String* const*, int32_t, int32_t)) \
    X(GetCharacterInfo, "OlvexEngine.Font::GetCharacterInfo(System.Char,OlvexEngine.CharacterInfo&,System.Int32,OlvexEngine.FontStyle)", bool(rt::Object*, uint16_t, OlvexEngine::CharacterInfo*, int32_t, int32_t)) \
    X(GetDynamic, "OlvexEngine.Font::get_dynamic()", bool(rt::Object*))                                         \
    X(GetRecordsVersion, "OlvexEngine.Font::get_recordsVersion()", int32_t(rt::Object*))                        \
    X(GetAscent, "OlvexEngine.Font::get_ascent()", int32_t(rt::Object*))                                        \
    X(GetLineHeight, "OlvexEngine.Font::get_lineHeight()", int32_t(rt::Object*))                                \
    X(GetFontSize, "OlvexEngine.Font::get_fontSize()", int32_t(rt::Object*))                                    \
    X(GetFontMaterial, "OlvexEngine.Font::get_material()", rt::Object*(rt::Object*))                            \
    X(SetFontMaterial, "OlvexEngine.Font::set_material(OlvexEngine.Material)", void(rt::Object*, rt::Object*))  \
    X(GUILayerHitTest, "OlvexEngine.GUILayer::INTERNAL_CALL_HitTest(OlvexEngine.GUILayer,OlvexEngine.Vector3&)", rt::Object*(rt::Object*, const OlvexEngine::Vector3*)) \
    X(SetGUIText, "OlvexEngine.GUIText::set_text(System.String)", void(rt::Object*, rt::String*))               \
    X(SetGUITextPixelOffset, "OlvexEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset(OlvexEngine.GUIText,OlvexEngine.Vector2&)", void(rt::Object*, const OlvexEngine::Vector2*)) \
    X(SetGUITextFontSize, "OlvexEngine.GUIText::set_fontSize(System.Int32)", void(rt::Object*, int32_t))        \
    X(SetGUITextColor, "OlvexEngine.GUIText::INTERNAL_set_color(OlvexEngine.Color&)", void(rt::Object*, const OlvexEngine::Color*)) \
    X(GetGUITextMaterial, "OlvexEngine.GUIText::get_material()", rt::Object*(rt::Object*))                      \
    X(GetGUITextureColor, "OlvexEngine.GUITexture::INTERNAL_get_color(OlvexEngine.Color&)", void(rt::Object*, OlvexEngine::Color*)) \
    X(SetGUITextureColor, "OlvexEngine.GUITexture::INTERNAL_set_color(OlvexEngine.Color&)", void(rt::Object*, const OlvexEngine::Color*)) \
    X(SetGUITextureTexture, "OlvexEngine.GUITexture::set_texture(OlvexEngine.Texture)", void(rt::Object*, rt::Object*)) \
    X(GeneratorInit, "OlvexEngine.TextGenerator::Init()", void(rt::Object*))                                    \
    X(GeneratorDispose, "OlvexEngine.TextGenerator::Dispose_cpp()", void(rt::Object*))                          \
    X(GeneratorPopulate, "OlvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(OlvexEngine.TextGenerator,System.String,OlvexEngine.Font,OlvexEngine.Color&,System.Int32,System.Single,System.Single,OlvexEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,OlvexEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean)", bool(rt::Object*, rt::String* const*, rt::Object*, OlvexEngine::Color*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t)) \
    X(GeneratorRectExtents, "OlvexEngine.TextGenerator::INTERNAL_get_rectExtents(OlvexEngine.Rect&)", void(rt::Object*, OlvexEngine::Rect*)) \
    X(GeneratorVertexCount, "OlvexEngine.TextGenerator::get_vertexCount()", int32_t(rt::Object*))               \
    X(GeneratorVerticesInternal, "OlvexEngine.TextGenerator::GetVerticesInternal(System.Object)", void(rt::Object*, rt::Object*)) \
    X(GeneratorVerticesArray, "OlvexEngine.TextGenerator::GetVerticesArray()", rt::ArrayBase*(rt::Object*))     \
    X(GeneratorCharacterCount, "OlvexEngine.TextGenerator::get_characterCount()", int32_t(rt::Object*))         \
    X(GeneratorCharactersInternal, "OlvexEngine.TextGenerator::GetCharactersInternal(System.Object)", void(rt::Object*, rt::Object*)) \
    X(GeneratorCharactersArray, "OlvexEngine.TextGenerator::GetCharactersArray()", rt::ArrayBase*(rt::Object*)) \
    X(GeneratorLineCount, "OlvexEngine.TextGenerator::get_lineCount()", int32_t(rt::Object*))                   \
    X(GeneratorLinesInternal, "OlvexEngine.TextGenerator::GetLinesInternal(System.Object)", void(rt::Object*, rt::Object*)) \
    X(GeneratorLinesArray, "OlvexEngine.TextGenerator::GetLinesArray()", rt::ArrayBase*(rt::Object*))           \
    X(GeneratorBestFitSize, "OlvexEngine.TextGenerator::get_fontSizeUsedForBestFit()", int32_t(rt::Object*))

namespace text_calls
{
// The rows follow each other with no separator, and no semicolon follows the expansion, so the row
// macro has to finish each declaration itself. For GetAscent it receives three arguments: the
// name, the text "OlvexEngine.Font::get_ascent()" and the type int32_t(rt::Object*). This works
// because every comma in a row's type lies inside the parameter parentheses; a comma protected
// only by template angle brackets would split off a fourth argument. Row names have to differ
// within the table, as GetCharacterInfo and GetCharacterInfos do by one letter; the namespace
// keeps them apart from the names in other tables.
OLVEX_TEXT_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
