#pragma once
// GlesFrameRecord: the GL calls of one frame, recorded through the device's entry-point table and
// replayed later straight into GL, with no engine work around them: the least any engine must
// spend to put that picture on this driver (the "raw floor" of a frame benchmark).
//
// Recording swaps every slot of the table for a shim for as long as a RecordScope lives. The calls
// a frame makes on an ES context have shims that copy their arguments (and the bytes a pointer
// argument points at) and forward to GL; every other slot gets a trap that notes its name and
// calls nothing, and a record with a trap in it is not replayed. Buffer offsets passed as pointers
// (draws, attribute pointers on a bound buffer) stay offsets; mapped ranges are copied at their
// flush or unmap, so a replay writes the same bytes. Query results go to scratch memory.
//
// Threads: the thread that holds the GL context, while nothing else draws.

#include "Runtime/Device/GLES/GlesApi.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class GlesFrameRecord
{
public:
    class RecordScope;

    // Replays every call in order; false (nothing called) when the record holds an unknown call.
    bool Replay() const
    {
        if (!Complete())
            return false;
        ReplayState state;
        for (const Command& c : m_Commands)
            c.play(*this, c, state);
        return true;
    }

    bool Complete() const { return !m_Commands.empty() && m_Unknown.empty(); }
    // The names of the calls that were trapped or had a pointer of unknown size.
    const std::vector<std::string>& Unknown() const { return m_Unknown; }
    size_t Calls() const { return m_Commands.size(); }
    int Draws() const { return m_Draws; }
    size_t Bytes() const { return m_Arena.size(); }
    // The calls in order, one "name arguments..." a line (arguments as 32-bit words).
    std::string Listing() const
    {
        std::string out;
        for (const Command& c : m_Commands)
        {
            out += kGlesNames[c.slot];
            for (int i = 0; i < 10; ++i)
            {
                uint32_t word;
                std::memcpy(&word, c.args + 8 * i, 4);
                out += ' ' + std::to_string(word);
            }
            out += '\n';
        }
        return out;
    }

private:
    struct ReplayState
    {
        uint8_t* mapped = nullptr;
        alignas(16) uint8_t scratch[1024];
    };
    struct Command;
    typedef void (*PlayFunction)(const GlesFrameRecord&, const Command&, ReplayState&);
    struct Command
    {
        PlayFunction play;
        void* real;
        int slot;
        size_t data;      // offset into the arena of the copied bytes
        size_t dataBytes; // their count
        alignas(8) unsigned char args[96];
    };

    // How a shim treats a call's pointer argument (the last one).
    enum : long
    {
        kKeep = -1,    // an offset into a bound buffer, or no pointer
        kOut = -2,     // a query's result: scratch memory on replay
        kUnknown = -3, // not recorded: the record is incomplete
    };

    static GlesFrameRecord*& Recording()
    {
        static GlesFrameRecord* s_Recording = nullptr;
        return s_Recording;
    }

    template <GlesEntryPoint Slot>
    static void* Real()
    {
        return Recording()->m_Real[Slot];
    }

    size_t Copy(const void* bytes, size_t count)
    {
        const size_t at = m_Arena.size();
        m_Arena.resize(at + ((count + 15) & ~size_t(15)));
        if (count > 0)
            std::memcpy(m_Arena.data() + at, bytes, count);
        return at;
    }

    template <class... A>
    static constexpr int LastPointer()
    {
        int index = -1, i = 0;
        ((index = std::is_pointer_v<A> ? i : index, ++i), ...);
        return index;
    }

    // Bytes the pointer argument of a slot's call points at, or one of kKeep, kOut, kUnknown.
    template <GlesEntryPoint Slot, class... A>
    static long PointeeBytes(A... args)
    {
        const std::tuple<A...> a{args...};
        if constexpr (Slot == kGles_glUniform1fv || Slot == kGles_glUniform1iv)
            return long(std::get<1>(a)) * 4;
        else if constexpr (Slot == kGles_glUniform2fv || Slot == kGles_glUniform2iv)
            return long(std::get<1>(a)) * 8;
        else if constexpr (Slot == kGles_glUniform3fv || Slot == kGles_glUniform3iv)
            return long(std::get<1>(a)) * 12;
        else if constexpr (Slot == kGles_glUniform4fv || Slot == kGles_glUniform4iv)
            return long(std::get<1>(a)) * 16;
        else if constexpr (Slot == kGles_glUniformMatrix3fv)
            return long(std::get<1>(a)) * 36;
        else if constexpr (Slot == kGles_glUniformMatrix4fv)
            return long(std::get<1>(a)) * 64;
        else if constexpr (Slot == kGles_glBufferData)
            return std::get<2>(a) != nullptr ? long(std::get<1>(a)) : kKeep;
        else if constexpr (Slot == kGles_glBufferSubData)
            return long(std::get<2>(a));
        else if constexpr (Slot == kGles_glInvalidateFramebuffer || Slot == kGles_glDrawBuffers)
            return long(std::get<Slot == kGles_glDrawBuffers ? 0 : 1>(a)) * 4;
        else if constexpr (Slot == kGles_glDrawElements || Slot == kGles_glDrawElementsInstanced ||
                           Slot == kGles_glDrawElementsBaseVertex || Slot == kGles_glVertexAttribPointer ||
                           Slot == kGles_glVertexAttribIPointer)
            return kKeep;
        else if constexpr (Slot == kGles_glGetIntegerv)
            return kOut;
        else
            return kUnknown;
    }

    template <GlesEntryPoint Slot>
    static constexpr bool IsDraw()
    {
        return Slot == kGles_glDrawArrays || Slot == kGles_glDrawElements || Slot == kGles_glDrawArraysInstanced ||
               Slot == kGles_glDrawElementsInstanced || Slot == kGles_glDrawElementsBaseVertex;
    }

    template <class T>
    static T Load(const unsigned char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }

    // Each argument in an 8-byte cell of Command::args, in order.
    template <GlesEntryPoint Slot, class F>
    struct Shim;
    template <GlesEntryPoint Slot, class R, class... A>
    struct Shim<Slot, R (*)(A...)>
    {
        static_assert(sizeof...(A) * 8 <= sizeof(Command::args));
        static constexpr int kPointer = LastPointer<A...>();

        static R Call(A... a)
        {
            GlesFrameRecord& r = *Recording();
            Command c{&Play, Real<Slot>(), Slot, 0, 0, {}};
            int cell = 0;
            ((std::memcpy(c.args + 8 * cell++, &a, sizeof(A))), ...);
            if constexpr (kPointer >= 0)
            {
                const void* pointee = nullptr;
                cell = 0;
                ((pointee = cell++ == kPointer ? reinterpret_cast<const void*>(uintptr_t(a)) : pointee), ...);
                const long bytes = PointeeBytes<Slot>(a...);
                if (bytes == kUnknown)
                    r.m_Unknown.push_back(kGlesNames[Slot]);
                else if (bytes >= 0 && pointee != nullptr)
                {
                    c.data = r.Copy(pointee, size_t(bytes));
                    c.dataBytes = size_t(bytes);
                }
                else if (bytes == kOut)
                    c.dataBytes = ~size_t(0);
            }
            r.m_Commands.push_back(c);
            if constexpr (IsDraw<Slot>())
                ++r.m_Draws;
            return reinterpret_cast<R (*)(A...)>(c.real)(a...);
        }

        template <class T>
        static T Argument(const GlesFrameRecord& r, const Command& c, ReplayState& state, int cell)
        {
            if constexpr (std::is_pointer_v<T>)
                if (cell == kPointer)
                {
                    if (c.dataBytes == ~size_t(0))
                        return reinterpret_cast<T>(state.scratch);
                    if (c.dataBytes > 0)
                        return reinterpret_cast<T>(const_cast<uint8_t*>(r.m_Arena.data() + c.data));
                }
            return Load<T>(c.args + 8 * cell);
        }

        template <size_t... I>
        static void Play(const GlesFrameRecord& r, const Command& c, ReplayState& state, std::index_sequence<I...>)
        {
            reinterpret_cast<R (*)(A...)>(c.real)(Argument<A>(r, c, state, int(I))...);
        }
        static void Play(const GlesFrameRecord& r, const Command& c, ReplayState& state)
        {
            Play(r, c, state, std::index_sequence_for<A...>());
        }
    };

    // A mapped range: the shim keeps the pointer GL gave, and the bytes the engine wrote are taken
    // at the flush or the unmap; the replay maps the same range and writes them back.
    struct MapShim
    {
        static void* Call(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
        {
            GlesFrameRecord& r = *Recording();
            Command c{&Play, Real<kGles_glMapBufferRange>(), kGles_glMapBufferRange, 0, 0, {}};
            const MapArgs args{target, offset, length, access};
            std::memcpy(c.args, &args, sizeof(args));
            r.m_Commands.push_back(c);
            r.m_Mapped = static_cast<uint8_t*>(reinterpret_cast<decltype(&::glMapBufferRange)>(c.real)(target, offset, length, access));
            r.m_MappedLength = size_t(length);
            r.m_MappedFlushed = false;
            return r.m_Mapped;
        }
        static void Play(const GlesFrameRecord&, const Command& c, ReplayState& state)
        {
            MapArgs a;
            std::memcpy(&a, c.args, sizeof(a));
            state.mapped = static_cast<uint8_t*>(reinterpret_cast<decltype(&::glMapBufferRange)>(c.real)(a.target, a.offset, a.length, a.access));
        }
    };
    struct MapArgs
    {
        GLenum target;
        GLintptr offset;
        GLsizeiptr length;
        GLbitfield access;
    };
    struct FlushShim
    {
        static void Call(GLenum target, GLintptr offset, GLsizeiptr length)
        {
            GlesFrameRecord& r = *Recording();
            Command c{&Play, Real<kGles_glFlushMappedBufferRange>(), kGles_glFlushMappedBufferRange, 0, 0, {}};
            const MapArgs args{target, offset, length, 0};
            std::memcpy(c.args, &args, sizeof(args));
            if (r.m_Mapped != nullptr)
            {
                c.data = r.Copy(r.m_Mapped + offset, size_t(length));
                c.dataBytes = size_t(length);
            }
            r.m_MappedFlushed = true;
            r.m_Commands.push_back(c);
            reinterpret_cast<decltype(&::glFlushMappedBufferRange)>(c.real)(target, offset, length);
        }
        static void Play(const GlesFrameRecord& r, const Command& c, ReplayState& state)
        {
            MapArgs a;
            std::memcpy(&a, c.args, sizeof(a));
            if (state.mapped != nullptr)
                std::memcpy(state.mapped + a.offset, r.m_Arena.data() + c.data, c.dataBytes);
            reinterpret_cast<decltype(&::glFlushMappedBufferRange)>(c.real)(a.target, a.offset, a.length);
        }
    };
    struct UnmapShim
    {
        static GLboolean Call(GLenum target)
        {
            GlesFrameRecord& r = *Recording();
            Command c{&Play, Real<kGles_glUnmapBuffer>(), kGles_glUnmapBuffer, 0, 0, {}};
            std::memcpy(c.args, &target, sizeof(target));
            // Without explicit flushes the whole range counts as written.
            if (r.m_Mapped != nullptr && !r.m_MappedFlushed)
            {
                c.data = r.Copy(r.m_Mapped, r.m_MappedLength);
                c.dataBytes = r.m_MappedLength;
            }
            r.m_Mapped = nullptr;
            r.m_Commands.push_back(c);
            return reinterpret_cast<decltype(&::glUnmapBuffer)>(c.real)(target);
        }
        static void Play(const GlesFrameRecord& r, const Command& c, ReplayState& state)
        {
            GLenum target;
            std::memcpy(&target, c.args, sizeof(target));
            if (state.mapped != nullptr && c.dataBytes > 0)
                std::memcpy(state.mapped, r.m_Arena.data() + c.data, c.dataBytes);
            state.mapped = nullptr;
            reinterpret_cast<decltype(&::glUnmapBuffer)>(c.real)(target);
        }
    };

    // Any slot without a shim: noted by name, nothing called.
    template <int Slot>
    static uintptr_t Trap()
    {
        Recording()->m_Unknown.push_back(kGlesNames[Slot]);
        return 0;
    }
    // An array, not a fold: a fold over every slot passes some compilers' nesting limit.
    template <int... Slots>
    static void FillTraps(void** table, std::integer_sequence<int, Slots...>)
    {
        typedef uintptr_t (*TrapFunction)();
        const TrapFunction traps[] = {&Trap<Slots>...};
        for (size_t i = 0; i < sizeof...(Slots); ++i)
            table[i] = reinterpret_cast<void*>(traps[i]);
    }

    // The ES calls a frame may make (the rest are traps).
#define OLVEX_REPLAY_FRAME_CALLS(X) \
    X(glActiveTexture) X(glBindBuffer) X(glBindFramebuffer) X(glBindRenderbuffer) X(glBindTexture) \
    X(glBlendEquation) X(glBlendEquationSeparate) X(glBlendFuncSeparate) X(glBufferData) X(glBufferSubData) \
    X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glClearDepthf) X(glClearStencil) X(glColorMask) \
    X(glCullFace) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDisableVertexAttribArray) X(glDrawArrays) \
    X(glDrawElements) X(glEnable) X(glEnableVertexAttribArray) X(glFinish) X(glFlush) X(glFrontFace) \
    X(glGetError) X(glGetIntegerv) X(glIsEnabled) X(glPixelStorei) X(glPolygonOffset) X(glScissor) \
    X(glStencilFunc) X(glStencilFuncSeparate) X(glStencilMask) X(glStencilOp) X(glStencilOpSeparate) \
    X(glTexParameteri) X(glTexParameterf) X(glTexSubImage2D) X(glUniform1fv) X(glUniform1i) X(glUniform1iv) \
    X(glUniform2fv) X(glUniform2iv) X(glUniform3fv) X(glUniform3iv) X(glUniform4fv) X(glUniform4iv) \
    X(glUniformMatrix3fv) X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttrib4f) X(glVertexAttribPointer) \
    X(glViewport) X(glBindVertexArray) X(glInvalidateFramebuffer) X(glDrawArraysInstanced) \
    X(glDrawElementsInstanced) X(glDrawBuffers) X(glReadBuffer) X(glBindBufferBase) X(glBindSampler) \
    X(glSamplerParameteri) X(glVertexAttribIPointer) X(glBlitFramebuffer) X(glDrawElementsBaseVertex)

    void Install(GlesApi& api)
    {
        std::memcpy(m_Real, api.entryPoints, sizeof(m_Real));
        FillTraps(api.entryPoints, std::make_integer_sequence<int, kGlesEntryPointCount>());
#define OLVEX_REPLAY_SHIM(name) \
    api.entryPoints[kGles_##name] = reinterpret_cast<void*>(&Shim<kGles_##name, decltype(&::name)>::Call);
        OLVEX_REPLAY_FRAME_CALLS(OLVEX_REPLAY_SHIM)
#undef OLVEX_REPLAY_SHIM
        api.entryPoints[kGles_glMapBufferRange] = reinterpret_cast<void*>(&MapShim::Call);
        api.entryPoints[kGles_glFlushMappedBufferRange] = reinterpret_cast<void*>(&FlushShim::Call);
        api.entryPoints[kGles_glUnmapBuffer] = reinterpret_cast<void*>(&UnmapShim::Call);
    }

    static constexpr const char* kGlesNames[] = {
#define OLVEX_REPLAY_NAME(name) #name,
        OLVEX_GLES_PRIMARY_ENTRY_POINTS(OLVEX_REPLAY_NAME) OLVEX_GLES_EXTRA_ENTRY_POINTS(OLVEX_REPLAY_NAME)
#undef OLVEX_REPLAY_NAME
    };
    static_assert(sizeof(kGlesNames) / sizeof(kGlesNames[0]) == kGlesEntryPointCount);

    std::vector<Command> m_Commands;
    std::vector<uint8_t> m_Arena;
    std::vector<std::string> m_Unknown;
    void* m_Real[kGlesEntryPointCount] = {};
    uint8_t* m_Mapped = nullptr;
    size_t m_MappedLength = 0;
    bool m_MappedFlushed = false;
    int m_Draws = 0;
};

// Records what the api's calls do while it lives; the table is restored at its end.
class GlesFrameRecord::RecordScope
{
public:
    RecordScope(GlesApi& api, GlesFrameRecord& record) : m_Api(api)
    {
        record = GlesFrameRecord();
        std::memcpy(m_Saved, api.entryPoints, sizeof(m_Saved));
        Recording() = &record;
        record.Install(api);
    }
    ~RecordScope()
    {
        std::memcpy(m_Api.entryPoints, m_Saved, sizeof(m_Saved));
        Recording() = nullptr;
    }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

private:
    GlesApi& m_Api;
    void* m_Saved[kGlesEntryPointCount];
};
