#pragma once
// Runtime internals shared by the .cpp files of this folder; not for other areas.

#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

#include "Platform/Ravlet/Class.h"

namespace rt {

// The lock that serialises creation of records made after start-up (arrays, types) and the
// name tables. Recursive because building one record may build another.
std::recursive_mutex& RegistryMutex();

// An object that is never collected and is scanned (System.Type objects, shared boxes).
Object* AllocObjectUncollectable(const ClassRecord* klass);

// Where runtime failures are reported; one place so the engine log can take over.
void ReportRuntimeError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define RT_REPORT_ERROR(...) ::rt::ReportRuntimeError(__FILE__, __LINE__, __VA_ARGS__)

void EnsureCollectorInitialised();

// The record registered for a C++ class name ("Game::UILabel"); null when none.
const ClassRecord* ClassByCppName(std::string_view cppName);
std::vector<const void*> KnownClassRecords();
Object* AllocSized(const ClassRecord* klass, size_t bytes);

}  // namespace rt
