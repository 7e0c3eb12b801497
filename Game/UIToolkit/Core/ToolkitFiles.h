#pragma once
// Whole-file reads and writes of the kit (text resources opened by path, the small files of the
// data folder). Failures raise the class library's IOException with the system's reason.
// Threads: any attached thread.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

namespace ToolkitFiles
{
bool Exists(rt::String* path);
// The whole content; IOException when the file cannot be read.
rt::Ref<rt::Array<uint8_t>> ReadAllBytes(rt::String* path);
// Creates or truncates the file and writes every byte; IOException on failure.
void WriteAllBytes(rt::String* path, rt::Array<uint8_t>* bytes);
void Delete(rt::String* path);
} // namespace ToolkitFiles
