#pragma once
// PNG and JPEG bytes decoded into image memory and encoded from it, through libpng 1.6 and
// libjpeg-turbo (API 62).
//
// Each call owns its decoder or encoder; nothing is shared, so any thread may use them.
// Failures never raise: a decoder sets its error flag and its size reads 0 x 0 (the library
// state is released); encoders return false. Library errors come back by long jump inside
// the wrappers. PNG CRC errors are ignored unless the decoder's CRC option is set (the data
// is used quietly); data that fails to inflate still fails. A JPEG source that runs out is
// completed with an end-of-image marker so the library finishes with what it has.

#include "Runtime/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// Delivers up to count bytes into buffer and returns how many it delivered.
typedef size_t (*ImageReadFunction)(void* stream, void* buffer, size_t count);
// Receives encoded bytes in order.
typedef void (*ImageWriteCallback)(void* userData, const void* bytes, size_t count);

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;

    // Stores the source and reads the header.
    virtual void SetSource(void* stream, ImageReadFunction read);
    virtual void ReadHeader() = 0;
    // Writes height rows of the image, rowBytes apart, in the target format; with flip the
    // image's first row goes to the destination's last row. Nothing after an error.
    virtual void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    bool HasError() const { return m_Error; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // The bytes `MemoryReadStream` hands out.
    struct MemoryStream
    {
        const uint8_t* bytes = nullptr;
        size_t remaining = 0;
    };

protected:
    size_t ReadSource(void* buffer, size_t count) { return m_Read != nullptr ? m_Read(m_Stream, buffer, count) : 0; }
    void SetFailed()
    {
        m_Error = true;
        m_Width = 0;
        m_Height = 0;
    }

    bool m_Error = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_Stream = nullptr;
    ImageReadFunction m_Read = nullptr;

    friend void MemoryReadStream(ImageDecoder& decoder, const uint8_t* bytes, size_t count);
    MemoryStream m_Memory;
};

// Makes bytes the decoder's source and reads the header; without bytes the decoder fails.
void MemoryReadStream(ImageDecoder& decoder, const uint8_t* bytes, size_t count);

class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    void ReadHeader() override;
    // Targets 4 (RGBA32), 5 (ARGB32) and 14 (BGRA32); any other format fails.
    void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

    // CRC errors become fatal when set; clear (the default) ignores them.
    bool crcErrorsFatal = false;

private:
    void Release();
    static void ReadCallback(struct png_struct_def* png, uint8_t* data, size_t count);

    struct png_struct_def* m_Png = nullptr;
    struct png_info_def* m_Info = nullptr;
    uint8_t** m_Rows = nullptr;
};

struct JpegDecoderState;

class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    void ReadHeader() override;
    // Targets 3 (RGB24), 4 (RGBA32), 5 (ARGB32), 8 (BGR24) and 14 (BGRA32); others fail.
    void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

private:
    void Release();
    friend struct JpegDecoderState;
    JpegDecoderState* m_State = nullptr;
};

// Format 3 writes colour type RGB, format 4 RGBA (8 bits, no interlace, zlib level 1); the
// last row in memory becomes the file's first. False for other formats or a library error.
bool EncodePNG(const void* pixels, int width, int height, int rowBytes, TextureFormat format, void* userData,
               ImageWriteCallback write);
// RGB24 pixels, last memory row first, baseline not forced. False on a library error.
bool EncodeJPEG(const void* pixels, int width, int height, int rowBytes, int quality, void* userData, ImageWriteCallback write);
