#pragma once
// The procedural output cache: the rendered outputs of materials whose loading behaviour is 4 or 5
// kept in the engine's disk cache, one folder per material content (named by the 16 bytes of
// m_Hash, each as a decimal number), one "%u.cache" file per output (named by its package
// identifier), listed in the folder's "__info" index.
//
// File layout (little-endian): u16 width, u16 height, u8 pixel format, u8 channel order, u8 mip
// count as the image gave it (0: a full chain), u8 reserved (0), i32 pixel byte count n, then n
// bytes of all mip levels. A file is valid only when its size is exactly n + 12.
//
// Threads: the worker only (the cache's own bookkeeping is locked by the cache).
// Failures: nothing is logged; a damaged or short file is deleted (the folder too when nothing is
// left) and the output is rendered instead.

#include "Runtime/Procedural/SubstanceTypes.h"

#include <map>
#include <set>
#include <string>

namespace SubstanceOutputCache
{
// The folder's name inside the cache (no path).
std::string FolderName(const Hash128& hash);
// The folder's path, created; empty when there is no cache.
std::string FolderFor(const SubstanceRequest& request);
std::string FileName(const SubstanceOutputDesc& output);
// True only when every output with a texture was read; what was read goes into currentOutputs
// and its package identifiers into cached.
bool Read(const SubstanceRequest& request, std::map<InstanceID, SubstanceOutputImage>& currentOutputs,
          std::set<uint32_t>& cached);
void Write(SubstanceRequest& request, const std::map<InstanceID, SubstanceOutputImage>& currentOutputs,
           const std::set<uint32_t>& cached);
} // namespace SubstanceOutputCache
