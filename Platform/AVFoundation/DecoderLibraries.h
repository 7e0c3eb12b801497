#pragma once
// The decoder's libraries (libavutil, libswscale, libavcodec, libavformat), loaded when a movie is
// first opened or written rather than at the program's start: with their own dependencies they are
// about half of the shared objects a client would load before `main`, and nothing in a run without a
// movie calls them. A private header of this area: its sources call the decoder only through the
// table below, and the C headers stay here for the decoder's types and macros.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace AVF
{
// Every decoder function this area calls, with the library that holds it; each becomes a member of
// `DecoderLibraries` of the function's own type, so a call through the table is checked as a direct
// call would be.
#define OLVEX_DECODER_FUNCTIONS(X)                                                                                  \
    X(Util, av_strerror)                                                                                            \
    X(Util, av_frame_alloc)                                                                                         \
    X(Util, av_frame_free)                                                                                          \
    X(Util, av_frame_unref)                                                                                         \
    X(Util, av_frame_get_buffer)                                                                                    \
    X(Util, av_frame_make_writable)                                                                                 \
    X(Util, av_rescale_q)                                                                                           \
    X(Scale, sws_getContext)                                                                                        \
    X(Scale, sws_getCachedContext)                                                                                  \
    X(Scale, sws_scale)                                                                                             \
    X(Scale, sws_freeContext)                                                                                       \
    X(Codec, avcodec_find_decoder)                                                                                  \
    X(Codec, avcodec_find_encoder)                                                                                  \
    X(Codec, avcodec_alloc_context3)                                                                                \
    X(Codec, avcodec_free_context)                                                                                  \
    X(Codec, avcodec_parameters_to_context)                                                                         \
    X(Codec, avcodec_parameters_from_context)                                                                       \
    X(Codec, avcodec_open2)                                                                                         \
    X(Codec, avcodec_send_packet)                                                                                   \
    X(Codec, avcodec_receive_frame)                                                                                 \
    X(Codec, avcodec_send_frame)                                                                                    \
    X(Codec, avcodec_receive_packet)                                                                                \
    X(Codec, av_packet_alloc)                                                                                       \
    X(Codec, av_packet_free)                                                                                        \
    X(Codec, av_packet_unref)                                                                                       \
    X(Codec, av_packet_rescale_ts)                                                                                  \
    X(Format, avformat_open_input)                                                                                  \
    X(Format, avformat_find_stream_info)                                                                            \
    X(Format, avformat_close_input)                                                                                 \
    X(Format, av_read_frame)                                                                                        \
    X(Format, av_seek_frame)                                                                                        \
    X(Format, avformat_alloc_output_context2)                                                                       \
    X(Format, avformat_new_stream)                                                                                  \
    X(Format, avformat_free_context)                                                                                \
    X(Format, avformat_write_header)                                                                                \
    X(Format, av_interleaved_write_frame)                                                                           \
    X(Format, av_write_trailer)                                                                                     \
    X(Format, avio_open)                                                                                            \
    X(Format, avio_closep)

struct DecoderLibraries
{
#define OLVEX_DECODER_MEMBER(library, name) decltype(&::name) name = nullptr;
    OLVEX_DECODER_FUNCTIONS(OLVEX_DECODER_MEMBER)
#undef OLVEX_DECODER_MEMBER
};

// The table, its libraries loaded (by the sonames of the headers built against) on the first call
// from any thread; null with the reason in `error` (which may be null) when a library or one of its
// functions cannot be loaded. Later calls give the first call's answer; the libraries stay loaded.
const DecoderLibraries* LoadDecoderLibraries(std::string* error);

// The loaded table, for code that runs only after a successful `LoadDecoderLibraries`.
const DecoderLibraries& Decoder();
} // namespace AVF
