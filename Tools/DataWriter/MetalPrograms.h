#pragma once
// Metal programs for the shipped shaders, made from their OpenGL ES programs when the data is
// written: every "gles" subprogram of a vertex program block gets a "metal " subprogram beside it
// (the vertex stage), and the pass's fragment program block one with the same keywords (the
// fragment stage). Each holds the Metal source in the form the Metal device reads ("metal_vs" or
// "metal_fs", one separator, then a library whose entry is "xlatMtlMain") and the bindings the
// device cannot learn from Metal source: the vertex attributes as channels (ATTR<n>), the
// uniforms as one constant buffer "$Globals" at buffer index 0 laid out by Metal's rules, and the
// textures with their samplers in declaration order.
//
// The translation covers the GLSL ES 1.00 and 3.00 the shipped shaders are written in: global
// attributes, varyings, uniforms, ins and outs; functions that read only their parameters; the
// vector and matrix types, texture lookups (2D, cube, with bias or level), the built-in functions
// whose Metal name or form differs, gl_Position, gl_FragData[0], gl_FragColor, gl_FragCoord,
// gl_PointSize and discard. Every value is computed in full precision. A program using anything
// else (uniform arrays, integer or bool uniforms, shadow samplers, functions that read globals)
// gets no Metal subprogram, so the device finds none for that variant, as for any shader without
// one.
//
// Threads: any. Failures: none; what cannot be translated is left out.

#include <string>

// The stages of one OpenGL ES program text (the part after "!!GLES" or "!!GLES3"), each a
// subprogram body without its keywords: the bindings, then the quoted Metal blob.
struct MetalStageSubPrograms
{
    std::string vertex;
    std::string fragment;
};
// False, with the reason, when the text uses something the translation does not cover.
bool TranslateGlesProgramToMetal(const std::string& glsl, MetalStageSubPrograms* out, std::string* why);

// The shader text with its Metal subprograms added; a text that already has them, or has no
// OpenGL ES programs, comes back unchanged.
std::string WithMetalPrograms(const std::string& shaderText);
