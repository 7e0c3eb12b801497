/*
 * Owns the process's single FreeType library and the objects tied to its lifetime, all held in
 * s_Engine. InitializeFontEngine has to run before a face can be opened; from then on FreeType
 * gets its memory through the three hooks, which use the engine allocator. CleanupFontEngine takes
 * things down in dependency order: the bitmap needs the library, and the library needs its memory
 * record.
 */
#include "Runtime/Text/FontEngine.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Text/FontFaces.h"

#include FT_MODULE_H
#include FT_BITMAP_H

namespace
{
struct FontEngineState
{
    FT_Library library = nullptr;
    // The library calls through this record until it is destroyed, so the record must outlive it.
    FT_Memory memory = nullptr;
    bool libraryInitialized = false;
    FT_Bitmap conversionBitmap = {};
    bool conversionBitmapInitialized = false;
    std::vector<std::string>* fallbackList = nullptr;
    // Created and destroyed beside the fallback list; nothing reads it.
    std::vector<std::string>* secondList = nullptr;
};
FontEngineState s_Engine;

// Asks for null on failure so that FreeTypeInitWithEngineMemory can report the error and return a
// FreeType code.
void* DefaultRecordAllocator(size_t size) { return LabelAllocEx(size, 16, kMemFont, kAllocReturnNullOnFailure, __FILE__, __LINE__); }
FreeTypeRecordAllocator s_RecordAllocator = &DefaultRecordAllocator;

void* FreeTypeAllocHook(FT_Memory, long size)
{
    return LabelAlloc(static_cast<size_t>(size), kMemFont, 0, 16, __FILE__, __LINE__);
}
void FreeTypeFreeHook(FT_Memory, void* block) { LabelFree(block, kMemFont); }
// FreeType passes the current size, the new size and then the block; LabelRealloc wants the block
// first and does not need the current size.
void* FreeTypeReallocHook(FT_Memory, long, long newSize, void* block)
{
    return LabelRealloc(block, static_cast<size_t>(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

FT_Error FreeTypeInitWithEngineMemory(FT_Library* library, FT_Memory* record)
{
    FT_Memory memory = static_cast<FT_Memory>(s_RecordAllocator(sizeof(FT_MemoryRec_)));
    if (memory == nullptr)
    {
        OLVEX_ERROR("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    memory->user = nullptr;
    memory->alloc = &FreeTypeAllocHook;
    memory->free = &FreeTypeFreeHook;
    memory->realloc = &FreeTypeReallocHook;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        // No library took the record over, so it is released here; the caller's record pointer is
        // written only on success.
        LabelFree(memory, kMemFont);
        return error;
    }
    // FT_New_Library creates a library without any font drivers; until the default modules are
    // added, no font file can be opened.
    FT_Add_Default_Modules(*library);
    *record = memory;
    return 0;
}

void FreeTypeDoneWithEngineMemory(FT_Library library, FT_Memory memory)
{
    // After a failed set-up the library is null and its record is already freed, so nothing is
    // left to release.
    if (library == nullptr)
        return;
    FT_Done_Library(library);
    LabelFree(memory, kMemFont);
}
} // namespace

void InitializeFontEngine()
{
    s_Engine.fallbackList = OLVEX_NEW(std::vector<std::string>, kMemFont)();
    s_Engine.secondList = OLVEX_NEW(std::vector<std::string>, kMemFont)();
    s_Engine.library = nullptr;
    if (FreeTypeInitWithEngineMemory(&s_Engine.library, &s_Engine.memory) != 0)
    {
        s_Engine.library = nullptr;
        OLVEX_ERROR("Could not initialize FreeType");
    }
    s_Engine.libraryInitialized = true;
}

void CleanupFontEngine()
{
    // Must come before the library is destroyed, because FT_Bitmap_Done releases the pixel buffer
    // through the library's memory record.
    if (s_Engine.conversionBitmapInitialized)
    {
        FT_Bitmap_Done(s_Engine.library, &s_Engine.conversionBitmap);
        s_Engine.conversionBitmapInitialized = false;
    }
    if (s_Engine.libraryInitialized)
    {
        FreeTypeDoneWithEngineMemory(s_Engine.library, s_Engine.memory);
        s_Engine.library = nullptr;
        s_Engine.memory = nullptr;
        s_Engine.libraryInitialized = false;
    }
    DestroyOSFontTables();
    OLVEX_DELETE(s_Engine.fallbackList, kMemFont);
    OLVEX_DELETE(s_Engine.secondList, kMemFont);
    s_Engine.fallbackList = nullptr;
    s_Engine.secondList = nullptr;
}

bool IsFontEngineInitialized() { return s_Engine.libraryInitialized; }
FT_Library GetFreeTypeLibrary() { return s_Engine.library; }

// There is one bitmap for all callers, so finish with one glyph's converted pixels before
// converting the next.
FT_Bitmap* GetSharedConversionBitmap()
{
    if (!s_Engine.conversionBitmapInitialized)
    {
        FT_Bitmap_Init(&s_Engine.conversionBitmap);
        s_Engine.conversionBitmapInitialized = true;
    }
    return &s_Engine.conversionBitmap;
}

// The reference is good until CleanupFontEngine deletes the vector.
std::vector<std::string>& FontEngineFallbackList()
{
    // Faces may be asked for before the class set-up in tools; the list then starts here.
    if (s_Engine.fallbackList == nullptr)
        s_Engine.fallbackList = OLVEX_NEW(std::vector<std::string>, kMemFont)();
    return *s_Engine.fallbackList;
}

// Null restores the default. The record is released with LabelFree under kMemFont, so a
// replacement must return either null or a block from that allocator. It takes effect at the next
// InitializeFontEngine.
void SetFreeTypeRecordAllocator(FreeTypeRecordAllocator allocator)
{
    s_RecordAllocator = allocator != nullptr ? allocator : &DefaultRecordAllocator;
}
