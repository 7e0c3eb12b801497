#pragma once
// The graphics device's built-in shader parameter names, as look-up tables of
// {name, parameter index} sorted by name:
//   table 0: per-draw matrices (6 names)
//   table 1: vectors (116 names and 16 aliases)
//   table 2: matrices (17 names and 5 aliases)
//   table 3: textures (24 names)
// An alias carries the index of the parameter it stands for.
// Threads: built and freed on the main thread by the shader property-name
// hooks; look-ups in between may come from any thread.

enum BuiltinShaderParamTable
{
    kBuiltinPerDrawMatrixTable = 0,
    kBuiltinVectorTable = 1,
    kBuiltinMatrixTable = 2,
    kBuiltinTextureTable = 3,
    kBuiltinShaderParamTableCount
};

// Once per process; a second call does nothing until the tables are cleaned up.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();
// Exact, case-sensitive search; false when the tables are not built.
bool FindBuiltinShaderParam(int table, const char* name, int* index);
// Number of names (aliases included) in a built table, 0 otherwise.
int BuiltinShaderParamNameCount(int table);
