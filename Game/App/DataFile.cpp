#include "Game/App/DataFile.h"

#include <algorithm>
#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(DataFile, "", rt::kGameImageName)
{
}

rt::Ref<rt::String> DataFile::PathOf(rt::Ref<rt::String> name)
{
    return rt::NewStringUtf8(rt::StringToUtf8(BaseDirectory.get()) + rt::StringToUtf8(name.get()));
}

bool DataFile::Exists(rt::Ref<rt::String> name)
{
    return sys::File::Exists(PathOf(name));
}

void DataFile::Delete(rt::Ref<rt::String> name)
{
    if (Exists(name))
        sys::File::Delete(PathOf(name));
}

bool DataFile::Open(rt::Ref<rt::String> name, rt::Ref<rt::String> mode)
{
    Close();
    if (!Exists(name))
        return false;
    const std::string m = rt::StringToUtf8(mode.get());
    if (m == kReadMode)
        Stream = rt::New<sys::FileStream>(PathOf(name), sys::FileMode::Open, sys::FileAccess::Read);
    else if (m == kWriteMode)
        Stream = rt::New<sys::FileStream>(PathOf(name), sys::FileMode::OpenOrCreate, sys::FileAccess::Write);
    else
        return false;
    Mode = mode;
    RequestedBytes = 0;
    return true;
}

void DataFile::Read(rt::Ref<sys::ByteArray> buffer)
{
    if (rt::StringToUtf8(Mode.get()) != kReadMode)
        return;
    if (!Stream)
        corlib::ThrowObjectDisposed("DataFile");
    const int32_t got = Stream->Read(buffer, 0, buffer->Length());
    std::fill(buffer->Items() + got, buffer->Items() + buffer->Length(), uint8_t(0));
    RequestedBytes += buffer->Length();
}

int32_t DataFile::ReadInt32()
{
    rt::Ref<sys::ByteArray> bytes = rt::NewArray<uint8_t>(4);
    Read(bytes);
    const uint8_t* b = bytes->Items();
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

rt::Ref<rt::String> DataFile::ReadString()
{
    const int32_t length = ReadInt32();
    if (length < 0 || length > kMaxTextLength)
        corlib::ThrowFormat("The saved text's length is out of range.");
    rt::Ref<sys::ByteArray> bytes = rt::NewArray<uint8_t>(length);
    Read(bytes);
    std::u16string text(size_t(length), u'\0');
    for (int32_t i = 0; i < length; ++i)
        text[size_t(i)] = char16_t(bytes->Items()[i]);
    return rt::NewString(text);
}

void DataFile::Close()
{
    if (!Stream)
        return;
    Stream->Close();
    Stream = nullptr;
}
