#pragma once
// Runtime internals shared by the .cpp files of this folder; not for other areas.

#include <cstdio>
#include <mutex>

#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Ravlet/Class.h"

namespace rt {

// The (recursive) lock that serialises creation of records made after start-up (arrays, types) and the
// name tables; building one record may build another under it.
Mutex& RegistryMutex();

// An object that is never collected and is scanned (System.Type objects, shared boxes, interned
// strings).
Object* AllocObjectUncollectable(const ClassRecord* klass);
Object* AllocObjectUncollectableSized(const ClassRecord* klass, size_t bytes);
size_t StringBytes(int32_t length);

#define RT_REPORT_ERROR(...) OLVEX_ERROR(__VA_ARGS__)

void EnsureCollectorInitialised();

// The C++ spelling of a mangled name (a type's or a function's); the name itself when it does
// not demangle.
std::string Demangle(const char* mangled);

// The record registered for a C++ class name ("Game::UILabel"); null when none.
const ClassRecord* ClassByCppName(std::string_view cppName);
// How many class records have been published so far: an answer of ClassByCppName kept from an
// earlier count may have changed since.
size_t PublishedClassRecordCount();
std::vector<const void*> KnownClassRecords();
Object* AllocSized(const ClassRecord* klass, size_t bytes);
// The same with a constructor other than the class's own (a typed view of the class).
Object* AllocSizedConstructed(const ClassRecord* klass, size_t bytes, Object* (*construct)(void*));

}  // namespace rt
