// Stack capture mapped onto registered classes: the compiler's libbacktrace where the executable
// carries line tables (files and lines), else the return addresses looked up in the executable's
// own symbol table.

#include "Services/Threads/Threads.h"
#include "Platform/Ravlet/StackTrace.h"

#include <backtrace.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Runtime_local.h"

namespace rt {

namespace {

backtrace_state* State()
{
    static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return state;
}

struct RawFrame
{
    std::string function;
    std::string file;
    int line;
};

// A function's name as C++ spells it; names that are not mangled (C functions) stay as they are,
// even those that read as a type's mangling.
std::string FunctionName(const char* symbol)
{
    return std::strncmp(symbol, "_Z", 2) == 0 ? Demangle(symbol) : std::string(symbol);
}

int CollectFrame(void* data, uintptr_t, const char* file, int line, const char* function)
{
    if (function == nullptr)
        return 0;
    auto* frames = static_cast<std::vector<RawFrame>*>(data);
    frames->push_back({FunctionName(function), file != nullptr ? file : "", line});
    return 0;
}

void IgnoreError(void*, const char*, int) {}

// The executable's functions by address, from its symbol table, and whether it carries line
// tables. Registered classes are compiled into the executable, so its table names every frame a
// trace keeps; libbacktrace's first lookup reads the tables of every loaded library as well (a
// tenth of a second and more with a graphics driver loaded), and where any of them has line tables
// and the executable has none, it answers no name for the executable's frames.
class ExecutableSymbols
{
public:
    static const ExecutableSymbols& Get()
    {
        static const ExecutableSymbols symbols;
        return symbols;
    }

    bool HasLineTables() const { return m_LineTables; }

    // The mangled names of the functions holding `pcs`, null where none does. A process that
    // logs a line or two (a start-up logs one) is answered by a pass over the symbol table per
    // trace; from the kScansBeforeTable'th trace on, by a table sorted once, since reading and
    // sorting all the executable's functions costs several passes.
    std::vector<const char*> NamesAt(const std::vector<uintptr_t>& pcs) const
    {
        if (m_Traces.fetch_add(1, std::memory_order_relaxed) < kScansBeforeTable)
            return ScanFor(pcs);
        std::call_once(m_Read, [this] { ReadFunctions(); });
        std::vector<const char*> names;
        names.reserve(pcs.size());
        for (uintptr_t pc : pcs)
            names.push_back(NameAt(pc));
        return names;
    }

private:
    static constexpr uint32_t kScansBeforeTable = 4;

    // From the sorted table: the function starting last at or before `pc`, if it holds `pc`.
    const char* NameAt(uintptr_t pc) const
    {
        auto after = std::upper_bound(m_Functions.begin(), m_Functions.end(), pc,
                                      [](uintptr_t at, const Function& f) { return at < f.start; });
        if (after == m_Functions.begin())
            return nullptr;
        const Function& f = *(after - 1);
        return pc < f.start + f.size ? f.name : nullptr;
    }

    struct Function
    {
        uintptr_t start;
        uintptr_t size;
        const char* name;
    };

    // Maps the executable (kept mapped: the names point into it) and finds its sections.
    ExecutableSymbols()
    {
        const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info{};
        void* map = fstat(fd, &info) == 0 ? mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                                          : MAP_FAILED;
        close(fd);
        if (map == MAP_FAILED)
            return;
        m_File = static_cast<const char*>(map);
        m_Size = size_t(info.st_size);
        if (m_Size < sizeof(Elf64_Ehdr) || std::memcmp(m_File, ELFMAG, SELFMAG) != 0 || m_File[EI_CLASS] != ELFCLASS64)
            return;
        Elf64_Ehdr header;
        std::memcpy(&header, m_File, sizeof(header));
        if (header.e_shentsize != sizeof(Elf64_Shdr) || !Inside(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)) ||
            header.e_shstrndx >= header.e_shnum)
            return;
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        std::memcpy(sections.data(), m_File + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
        const Elf64_Shdr& sectionNames = sections[header.e_shstrndx];
        if (!Inside(sectionNames.sh_offset, sectionNames.sh_size))
            return;
        const std::string_view allNames(m_File + sectionNames.sh_offset, sectionNames.sh_size);
        for (const Elf64_Shdr& section : sections)
        {
            if (section.sh_name < allNames.size() &&
                allNames.substr(section.sh_name, allNames.find('\0', section.sh_name) - section.sh_name) == ".debug_line")
                m_LineTables = true;
            if (section.sh_type == SHT_SYMTAB && section.sh_entsize == sizeof(Elf64_Sym) &&
                section.sh_link < sections.size() && Inside(section.sh_offset, section.sh_size))
            {
                m_Symbols = section;
                m_Names = sections[section.sh_link];
            }
        }
    }

    bool Inside(uint64_t offset, uint64_t bytes) const { return offset <= m_Size && bytes <= m_Size - offset; }

    // Calls `take` with every function of the symbol table, in the table's order.
    template <class Take>
    void EachFunction(Take take) const
    {
        if (m_Symbols.sh_size == 0 || !Inside(m_Names.sh_offset, m_Names.sh_size) || m_Names.sh_size == 0 ||
            m_File[m_Names.sh_offset + m_Names.sh_size - 1] != 0)
            return;
        // Where the executable was placed (nothing to add unless it is position-independent).
        const uintptr_t bias = _r_debug.r_map != nullptr ? _r_debug.r_map->l_addr : 0;
        const size_t count = m_Symbols.sh_size / sizeof(Elf64_Sym);
        for (size_t i = 0; i < count; ++i)
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, m_File + m_Symbols.sh_offset + i * sizeof(Elf64_Sym), sizeof(symbol));
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_size == 0 ||
                symbol.st_name >= m_Names.sh_size)
                continue;
            take(Function{uintptr_t(symbol.st_value) + bias, uintptr_t(symbol.st_size),
                          m_File + m_Names.sh_offset + symbol.st_name});
        }
    }

    void ReadFunctions() const
    {
        m_Functions.reserve(m_Symbols.sh_size / sizeof(Elf64_Sym) / 2);
        EachFunction([this](const Function& f) { m_Functions.push_back(f); });
        std::sort(m_Functions.begin(), m_Functions.end(),
                  [](const Function& a, const Function& b) { return a.start < b.start; });
    }

    // What the sorted table answers, in one pass: for each pc the function starting last at or
    // before it (the first such in the table's order), and its name if it holds the pc.
    std::vector<const char*> ScanFor(const std::vector<uintptr_t>& pcs) const
    {
        std::vector<uintptr_t> sorted(pcs);
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::vector<Function> best(sorted.size(), Function{0, 0, nullptr});
        if (!sorted.empty())
            EachFunction([&](const Function& f) {
                // The pcs at or after the function's start: it is their best if it starts later.
                for (auto at = std::lower_bound(sorted.begin(), sorted.end(), f.start); at != sorted.end(); ++at)
                {
                    Function& b = best[size_t(at - sorted.begin())];
                    if (b.name != nullptr && b.start >= f.start)
                        break; // this pc and every later one already has a function starting later
                    b = f;
                }
            });
        std::vector<const char*> names;
        names.reserve(pcs.size());
        for (uintptr_t pc : pcs)
        {
            const Function& b = best[size_t(std::lower_bound(sorted.begin(), sorted.end(), pc) - sorted.begin())];
            names.push_back(b.name != nullptr && pc < b.start + b.size ? b.name : nullptr);
        }
        return names;
    }

    const char* m_File = nullptr;
    size_t m_Size = 0;
    bool m_LineTables = false;
    Elf64_Shdr m_Symbols{};
    Elf64_Shdr m_Names{};
    mutable std::atomic<uint32_t> m_Traces{0};
    mutable std::once_flag m_Read;
    mutable std::vector<Function> m_Functions;
};

int CollectAddress(void* data, uintptr_t pc)
{
    static_cast<std::vector<uintptr_t>*>(data)->push_back(pc);
    return 0;
}

// Splits "a::b<c, d>, e" at top-level commas.
std::vector<std::string> SplitParameters(std::string_view text)
{
    std::vector<std::string> out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        char ch = i < text.size() ? text[i] : ',';
        if (ch == '<' || ch == '(')
            ++depth;
        else if (ch == '>' || ch == ')')
            --depth;
        else if (ch == ',' && depth == 0)
        {
            std::string_view part = text.substr(start, i - start);
            while (!part.empty() && part.front() == ' ')
                part.remove_prefix(1);
            if (!part.empty())
                out.emplace_back(part);
            start = i + 1;
        }
    }
    return out;
}

std::string ManagedTypeName(std::string cpp)
{
    static const struct
    {
        const char* cpp;
        const char* managed;
    } kPrimitives[] = {
        {"bool", "Boolean"},   {"char16_t", "Char"},  {"signed char", "SByte"},     {"unsigned char", "Byte"},
        {"short", "Int16"},    {"unsigned short", "UInt16"}, {"int", "Int32"},      {"unsigned int", "UInt32"},
        {"long", "Int64"},     {"unsigned long", "UInt64"},  {"float", "Single"},   {"double", "Double"},
        {"void*", "IntPtr"},
    };
    bool byRef = false;
    if (!cpp.empty() && cpp.back() == '&')
    {
        byRef = true;
        cpp.pop_back();
    }
    if (cpp.rfind("rt::Ref<", 0) == 0 && cpp.back() == '>')
        cpp = cpp.substr(8, cpp.size() - 9);
    while (!cpp.empty() && (cpp.back() == '*' || cpp.back() == ' '))
        cpp.pop_back();
    if (cpp.rfind("const ", 0) == 0)
        cpp = cpp.substr(6);
    std::string name = cpp;
    for (const auto& p : kPrimitives)
        if (cpp == p.cpp)
            name = p.managed;
    if (const ClassRecord* k = ClassByCppName(cpp))
        name = k->name;
    return byRef ? name + "&" : name;
}

bool ToManagedFrame(const RawFrame& raw, StackFrame& out)
{
    const std::string& f = raw.function;
    size_t open = f.find('(');
    if (open == std::string::npos)
        return false;
    std::string_view qualified(f.data(), open);
    size_t sep = qualified.rfind("::");
    if (sep == std::string_view::npos)
        return false;
    const ClassRecord* k = ClassByCppName(qualified.substr(0, sep));
    if (k == nullptr)
        return false;
    out.namespaze = k->namespaze;
    out.className = k->name;
    out.methodName = std::string(qualified.substr(sep + 2));
    size_t close = f.rfind(')');
    for (std::string& p : SplitParameters(std::string_view(f).substr(open + 1, close - open - 1)))
        out.parameterTypes.push_back(ManagedTypeName(p));
    out.file = raw.file;
    out.line = raw.line;
    return true;
}

// The managed frames of each return address, as named when first met. What the line tables or
// the symbol table say of an address never changes, and a trace is taken at every log line: each
// address is looked up and mapped onto the class records once (its inlined frames too, as
// backtrace_full would), again only once more classes have been published.
class FrameCache
{
public:
    // `lineTables`: files and lines from the line tables, else names from the symbol table only.
    std::vector<StackFrame> FramesAt(const std::vector<uintptr_t>& addresses, bool lineTables)
    {
        // libbacktrace reads debug info lazily; one reader at a time, and the map with it.
        ScopedMutexLock lock(m_Mutex);
        const size_t published = PublishedClassRecordCount();
        if (published != m_Published)
        {
            m_ByAddress.clear();
            m_Published = published;
        }
        std::vector<uintptr_t> missing;
        for (uintptr_t pc : addresses)
            if (m_ByAddress.find(pc) == m_ByAddress.end())
                missing.push_back(pc);
        if (!missing.empty())
            Look(missing, lineTables);
        std::vector<StackFrame> frames;
        for (uintptr_t pc : addresses)
        {
            const std::vector<StackFrame>& at = m_ByAddress.find(pc)->second;
            frames.insert(frames.end(), at.begin(), at.end());
        }
        return frames;
    }

private:
    void Look(const std::vector<uintptr_t>& pcs, bool lineTables)
    {
        std::vector<std::vector<RawFrame>> raw(pcs.size());
        if (lineTables)
        {
            for (size_t i = 0; i < pcs.size(); ++i)
                backtrace_pcinfo(State(), pcs[i], &CollectFrame, &IgnoreError, &raw[i]);
        }
        else
        {
            const std::vector<const char*> names = ExecutableSymbols::Get().NamesAt(pcs);
            for (size_t i = 0; i < pcs.size(); ++i)
                if (names[i] != nullptr)
                    raw[i].push_back({FunctionName(names[i]), "", 0});
        }
        for (size_t i = 0; i < pcs.size(); ++i)
        {
            std::vector<StackFrame>& managed = m_ByAddress[pcs[i]];
            managed.clear();
            for (const RawFrame& r : raw[i])
            {
                StackFrame frame;
                if (ToManagedFrame(r, frame))
                    managed.push_back(std::move(frame));
            }
        }
    }

    Mutex m_Mutex;
    size_t m_Published = 0;
    std::unordered_map<uintptr_t, std::vector<StackFrame>> m_ByAddress;
};

// The frames above the caller's. Always inlined, so that `skip` counts from the caller.
__attribute__((always_inline)) inline std::vector<StackFrame> Capture(int skip, bool lineTables)
{
    // Unwinding alone reads no tables.
    std::vector<uintptr_t> addresses;
    backtrace_simple(State(), skip + 1, &CollectAddress, &IgnoreError, &addresses);
    static FrameCache s_WithLines;
    static FrameCache s_BySymbols;
    return (lineTables ? s_WithLines : s_BySymbols).FramesAt(addresses, lineTables);
}

}  // namespace

std::vector<StackFrame> CaptureFrames(int skip)
{
    return Capture(skip, ExecutableSymbols::Get().HasLineTables());
}

bool FramesCarryFileAndLine()
{
    return ExecutableSymbols::Get().HasLineTables();
}

std::vector<StackFrame> CaptureFramesBySymbols(int skip)
{
    return Capture(skip, false);
}

std::string FormatFrames(const std::vector<StackFrame>& frames)
{
    std::string out;
    for (const StackFrame& f : frames)
    {
        out += "at ";
        if (!f.namespaze.empty())
            out += f.namespaze + ".";
        out += f.className + "." + f.methodName + " (";
        for (size_t i = 0; i < f.parameterTypes.size(); ++i)
            out += (i > 0 ? ", " : "") + f.parameterTypes[i];
        out += ")";
        if (!f.file.empty())
            out += " in " + f.file + ":" + std::to_string(f.line);
        out += "\n";
    }
    return out;
}

std::string CaptureStackTraceText(int skip)
{
    return FormatFrames(CaptureFrames(skip + 1));
}

}  // namespace rt
