// The names of the engine's built-in shader parameters: vectors, matrices, textures and the
// per-object matrices. Their indices are the low bits of built-in property ids and the slots of
// the device's built-in values. Built on the main thread at start-up (before any property id is
// made) and freed at shutdown; lookups read them without locks from any thread in between.
#pragma once

#include <cstdint>

inline constexpr int kBuiltinVectorParamCount = 117;
inline constexpr int kBuiltinMatrixParamCount = 22;
inline constexpr int kBuiltinTexEnvParamCount = 23;
inline constexpr int kBuiltinInstanceMatrixParamCount = 6;

/// Builds the four sorted tables (with aliases and array names); a second call does nothing.
void InitBuiltinShaderParamNames();
/// Frees the tables; lookups then find nothing until the next InitBuiltinShaderParamNames.
void CleanupBuiltinShaderParamNames();

/// Exact, case-sensitive lookups. The index is written only when the name is found; aliases give
/// their primary entry's index and array names the index of the array's first element.
bool FindBuiltinInstanceMatrixParam(const char* name, int& index);
bool FindBuiltinVectorParam(const char* name, int& index);
bool FindBuiltinMatrixParam(const char* name, int& index);
bool FindBuiltinTexEnvParam(const char* name, int& index);

/// The primary name of an index, or "<noninit>" outside the table. Never null; static storage.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

/// The array size declared at an index: the size of the array name whose first element it is,
/// else 1 (also outside the table).
uint16_t GetBuiltinVectorParamArraySize(int index);
uint16_t GetBuiltinMatrixParamArraySize(int index);
