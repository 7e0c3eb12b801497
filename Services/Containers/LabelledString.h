#pragma once
// The engine's strings: standard byte strings whose heap storage is accounted
// to a memory label. LabelledString lives under kMemString; TempLabelledString
// under kMemTempAlloc, for short-lived texts built and dropped on one thread.

#include "Services/Containers/LabelledAllocator.h"

#include <string>

typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemString, 16>> LabelledString;
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemTempAlloc, 16>>
    TempLabelledString;
