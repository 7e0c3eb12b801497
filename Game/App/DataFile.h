#pragma once
// Reader of the saved-account file that earlier versions of the game wrote (this version only
// reads and deletes it): int32 header value, int32 account length a, a bytes of account, int32
// password length p, p bytes of password, little-endian, one character per byte.
//
// One open stream at a time, from Open to Close (or until the object is collected: the stream
// closes itself then). Names are relative to the static base directory. Read fills the whole
// buffer: bytes past the end of the file read as 0; in the write mode nothing is read and the
// buffer keeps its content. ReadString raises FormatException for a negative length and for one
// above kMaxTextLength (a damaged file must not size an allocation); a shorter file gives
// characters of code point 0 for the missing part. Reads on a closed file raise
// ObjectDisposedException.
// Threads: main thread.
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Ravlet/String.h"

class DataFile : public rt::Object
{
    OLX_CLASS(DataFile, rt::Object)

public:
    rt::Ref<sys::FileStream> Stream;  // null when closed
    rt::Ref<rt::String> Mode;
    int32_t RequestedBytes;           // bytes asked for by reads since opening

    static inline rt::Ref<rt::String> BaseDirectory;

    static void SetBaseDirectory(rt::Ref<rt::String> directory) { BaseDirectory = directory; }
    static bool Exists(rt::Ref<rt::String> name);
    static void Delete(rt::Ref<rt::String> name);

    bool Open(rt::Ref<rt::String> name, rt::Ref<rt::String> mode);
    void Read(rt::Ref<sys::ByteArray> buffer);
    int32_t ReadInt32();
    rt::Ref<rt::String> ReadString();
    void Close();

    // Configuration texts.
    static inline const char* kReadMode = "read";
    static inline const char* kWriteMode = "write";
    static inline const char* kFileName = "account.dat";
    static inline const char* kSeparator = "/";
    // Account and password texts are a few dozen characters; anything past this is damage.
    static constexpr int32_t kMaxTextLength = 4096;

private:
    static rt::Ref<rt::String> PathOf(rt::Ref<rt::String> name);
};
