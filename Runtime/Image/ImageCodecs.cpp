// [SECTION] Sources
// [SECTION] PNG decoding
// [SECTION] JPEG decoding
// [SECTION] Encoding
//
// Both libraries report errors by long jump. Every function that sets a jump point keeps
// only trivially destructible locals and leaves its state in members, so the jump skips
// nothing that needed cleaning up; the error path releases the members.
#include "Runtime/Image/ImageCodecs.h"

#include "Services/Memory/MemoryRouter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

// --- [SECTION] Sources --------------------------------------------------------------------------

void ImageDecoder::SetSource(void* stream, ImageReadFunction read)
{
    m_Stream = stream;
    m_Read = read;
    ReadHeader();
}

namespace
{
size_t ReadMemory(void* stream, void* buffer, size_t count)
{
    auto* memory = static_cast<ImageDecoder::MemoryStream*>(stream);
    const size_t n = count < memory->remaining ? count : memory->remaining;
    std::memcpy(buffer, memory->bytes, n);
    memory->bytes += n;
    memory->remaining -= n;
    return n;
}
} // namespace

void MemoryReadStream(ImageDecoder& decoder, const uint8_t* bytes, size_t count)
{
    if (bytes == nullptr)
    {
        decoder.SetFailed();
        return;
    }
    decoder.m_Memory.bytes = bytes;
    decoder.m_Memory.remaining = count;
    decoder.SetSource(&decoder.m_Memory, &ReadMemory);
}

// --- [SECTION] PNG decoding ---------------------------------------------------------------------

namespace
{
// The version the wrappers were written against; libpng accepts any 1.6 release for it.
const char kPngVersion[] = "1.6.10";
}

PngDecoder::~PngDecoder() { Release(); }

void PngDecoder::Release()
{
    LabelFree(m_Rows, kMemTempAlloc);
    m_Rows = nullptr;
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadCallback(png_structp png, png_bytep data, size_t count)
{
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->ReadSource(data, count) < count)
        png_error(png, "Read Error");
}

void PngDecoder::ReadHeader()
{
    Release();
    m_Png = png_create_read_struct(kPngVersion, nullptr, nullptr, nullptr);
    if (m_Png == nullptr)
    {
        SetFailed();
        return;
    }
    m_Info = png_create_info_struct(m_Png);
    if (m_Info == nullptr || setjmp(png_jmpbuf(m_Png)))
    {
        SetFailed();
        Release();
        return;
    }
    png_set_read_fn(m_Png, this, &PngDecoder::ReadCallback);
    if (!crcErrorsFatal)
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(m_Png, m_Info);
    m_Width = int32_t(png_get_image_width(m_Png, m_Info));
    m_Height = int32_t(png_get_image_height(m_Png, m_Info));
}

void PngDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_Png == nullptr)
        return;
    if (setjmp(png_jmpbuf(m_Png)))
    {
        SetFailed();
        Release();
        return;
    }
    const int bitDepth = png_get_bit_depth(m_Png, m_Info);
    const int colorType = png_get_color_type(m_Png, m_Info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
    case kTexFormatBGRA32:
        png_set_bgr(m_Png);
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatARGB32:
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(m_Png);
        break;
    case kTexFormatRGBA32:
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    default:
        png_error(m_Png, "Unsupported target format");
    }
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(m_Png);
    if (png_get_valid(m_Png, m_Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &fileGamma))
        png_set_gamma(m_Png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(m_Png);
    png_read_update_info(m_Png, m_Info);
    // Every target is four bytes per pixel; rows that do not fit the caller's are refused.
    if (destination == nullptr || png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes > 0 ? rowBytes : 0))
        png_error(m_Png, "Destination rows too short");
    m_Rows = static_cast<uint8_t**>(OLVEX_MALLOC(kMemTempAlloc, sizeof(uint8_t*) * size_t(m_Height)));
    for (int i = 0; i < m_Height; ++i)
        m_Rows[i] = static_cast<uint8_t*>(destination) + ptrdiff_t(flip ? m_Height - 1 - i : i) * rowBytes;
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_Rows, nullptr, png_uint_32(m_Height));
    png_read_end(m_Png, nullptr);
    Release();
}

// --- [SECTION] JPEG decoding --------------------------------------------------------------------

namespace
{
const size_t kJpegInputBuffer = 65536;

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The library prints its message, then control returns to the wrapper's jump point.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
} // namespace

struct JpegDecoderState
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_source_mgr source;
    JpegDecoder* decoder;
    JOCTET* buffer;

    static void Init(j_decompress_ptr) {}
    static void Term(j_decompress_ptr) {}

    // Short input is completed with an end-of-image marker (the buffer has room for it).
    static boolean Fill(j_decompress_ptr info)
    {
        JpegDecoderState* state = reinterpret_cast<JpegDecoderState*>(info);
        size_t n = state->decoder->ReadSource(state->buffer, kJpegInputBuffer);
        if (n < kJpegInputBuffer)
        {
            state->buffer[n++] = 0xFF;
            state->buffer[n++] = JPEG_EOI;
        }
        state->source.next_input_byte = state->buffer;
        state->source.bytes_in_buffer = n;
        return TRUE;
    }

    static void Skip(j_decompress_ptr info, long count)
    {
        JpegDecoderState* state = reinterpret_cast<JpegDecoderState*>(info);
        while (count > 0)
        {
            if (state->source.bytes_in_buffer == 0)
                Fill(info);
            const size_t step = size_t(count) < state->source.bytes_in_buffer ? size_t(count) : state->source.bytes_in_buffer;
            state->source.next_input_byte += step;
            state->source.bytes_in_buffer -= step;
            count -= long(step);
        }
    }
};
static_assert(offsetof(JpegDecoderState, info) == 0, "the library's pointer is the state's");

JpegDecoder::~JpegDecoder() { Release(); }

void JpegDecoder::Release()
{
    if (m_State == nullptr)
        return;
    jpeg_destroy_decompress(&m_State->info);
    delete m_State;
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    Release();
    m_State = new JpegDecoderState();
    JpegDecoderState* state = m_State;
    state->decoder = this;
    state->info.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = &JpegErrorExit;
    if (setjmp(state->error.jump))
    {
        SetFailed();
        Release();
        return;
    }
    jpeg_CreateDecompress(&state->info, 62, sizeof(jpeg_decompress_struct));
    state->buffer = static_cast<JOCTET*>(
        (*state->info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&state->info), JPOOL_PERMANENT, kJpegInputBuffer + 2));
    state->source.init_source = &JpegDecoderState::Init;
    state->source.fill_input_buffer = &JpegDecoderState::Fill;
    state->source.skip_input_data = &JpegDecoderState::Skip;
    state->source.resync_to_restart = &jpeg_resync_to_restart;
    state->source.term_source = &JpegDecoderState::Term;
    state->source.next_input_byte = nullptr;
    state->source.bytes_in_buffer = 0;
    state->info.src = &state->source;
    if (jpeg_read_header(&state->info, TRUE) != JPEG_HEADER_OK || state->info.image_height == 0)
    {
        SetFailed();
        Release();
        return;
    }
    m_Width = int32_t(state->info.image_width);
    m_Height = int32_t(state->info.image_height);
}

void JpegDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_State == nullptr)
        return;
    J_COLOR_SPACE space;
    int bytesPerPixel = 4;
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; bytesPerPixel = 3; break;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; break;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; break;
    case kTexFormatBGR24: space = JCS_EXT_BGR; bytesPerPixel = 3; break;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; break;
    default:
        SetFailed();
        Release();
        return;
    }
    if (destination == nullptr || int64_t(rowBytes) < int64_t(m_Width) * bytesPerPixel)
    {
        SetFailed();
        Release();
        return;
    }
    JpegDecoderState* state = m_State;
    if (setjmp(state->error.jump))
    {
        SetFailed();
        Release();
        return;
    }
    state->info.out_color_space = space;
    jpeg_start_decompress(&state->info);
    while (state->info.output_scanline < state->info.output_height)
    {
        const JDIMENSION line = state->info.output_scanline;
        JSAMPROW row = static_cast<JSAMPROW>(destination) + ptrdiff_t(flip ? m_Height - 1 - int(line) : int(line)) * rowBytes;
        jpeg_read_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_decompress(&state->info);
    Release();
}

// --- [SECTION] Encoding -------------------------------------------------------------------------

namespace
{
struct PngWriteContext
{
    void* userData;
    ImageWriteCallback write;
};

void PngWrite(png_structp png, png_bytep data, size_t count)
{
    auto* context = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    if (context->write != nullptr)
        context->write(context->userData, data, count);
}

void PngFlush(png_structp) {}

// Runs the write under a jump point; false when the library reported an error.
bool WritePngRows(png_structp png, png_infop info, const uint8_t* pixels, int width, int height, int rowBytes, int colorType)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int i = height - 1; i >= 0; --i)
        png_write_row(png, pixels + ptrdiff_t(i) * rowBytes);
    png_write_end(png, info);
    return true;
}

const size_t kJpegOutputBuffer = 65535;

struct JpegEncoderState
{
    jpeg_compress_struct info;
    JpegErrorManager error;
    jpeg_destination_mgr destination;
    void* userData;
    ImageWriteCallback write;
    JOCTET* buffer;
    int droppedBuffers;

    static void Init(j_compress_ptr info)
    {
        JpegEncoderState* state = reinterpret_cast<JpegEncoderState*>(info);
        state->destination.next_output_byte = state->buffer;
        state->destination.free_in_buffer = kJpegOutputBuffer;
    }
    // The full buffer goes to the callback whole and is reused.
    static boolean Empty(j_compress_ptr info)
    {
        JpegEncoderState* state = reinterpret_cast<JpegEncoderState*>(info);
        if (state->write != nullptr)
            state->write(state->userData, state->buffer, kJpegOutputBuffer);
        else
            ++state->droppedBuffers;
        Init(info);
        return TRUE;
    }
    static void Term(j_compress_ptr) {}
};

// Compression under a jump point: the standard error exit would end the process.
bool CompressJpeg(JpegEncoderState* state, const uint8_t* pixels, int width, int height, int rowBytes, int quality)
{
    if (setjmp(state->error.jump))
        return false;
    jpeg_CreateCompress(&state->info, 62, sizeof(jpeg_compress_struct));
    state->info.dest = &state->destination;
    state->info.image_width = JDIMENSION(width);
    state->info.image_height = JDIMENSION(height);
    state->info.input_components = 3;
    state->info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state->info);
    jpeg_set_quality(&state->info, quality, FALSE);
    jpeg_start_compress(&state->info, TRUE);
    while (state->info.next_scanline < state->info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + ptrdiff_t(height - 1 - int(state->info.next_scanline)) * rowBytes);
        jpeg_write_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_compress(&state->info);
    return true;
}
} // namespace

bool EncodePNG(const void* pixels, int width, int height, int rowBytes, TextureFormat format, void* userData,
               ImageWriteCallback write)
{
    if (pixels == nullptr || (format != kTexFormatRGB24 && format != kTexFormatRGBA32))
        return false;
    png_structp png = png_create_write_struct(kPngVersion, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    PngWriteContext context{userData, write};
    bool written = false;
    if (info != nullptr)
    {
        png_set_write_fn(png, &context, &PngWrite, &PngFlush);
        written = WritePngRows(png, info, static_cast<const uint8_t*>(pixels), width, height, rowBytes,
                               format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return written;
}

bool EncodeJPEG(const void* pixels, int width, int height, int rowBytes, int quality, void* userData, ImageWriteCallback write)
{
    if (pixels == nullptr)
        return false;
    JpegEncoderState* state = new JpegEncoderState();
    state->userData = userData;
    state->write = write;
    state->buffer = static_cast<JOCTET*>(OLVEX_MALLOC(kMemTempAlloc, kJpegOutputBuffer));
    state->info.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = &JpegErrorExit;
    state->destination.init_destination = &JpegEncoderState::Init;
    state->destination.empty_output_buffer = &JpegEncoderState::Empty;
    state->destination.term_destination = &JpegEncoderState::Term;
    const bool compressed = CompressJpeg(state, static_cast<const uint8_t*>(pixels), width, height, rowBytes, quality);
    if (compressed && write != nullptr)
        write(userData, state->buffer, kJpegOutputBuffer - state->destination.free_in_buffer);
    jpeg_destroy_compress(&state->info);
    LabelFree(state->buffer, kMemTempAlloc);
    delete state;
    return compressed;
}
