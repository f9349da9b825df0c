/*
 * Declares a table of FFmpeg function pointers and the call that hands it out. A single macro list
 * drives both sides: here it is expanded into the table's members, and in the loader into one
 * lookup per member, so the two cannot drift apart. Callers fetch the table, check it for null,
 * and then call FFmpeg through its members. The FFmpeg headers are still included for their types,
 * constants and prototypes, which the member types are taken from.
 */
#pragma once
// FFmpeg's demuxers, decoders and converters, opened on the first movie that needs them rather
// than linked into every program.
//
// libavcodec and libavformat bring several dozen libraries with them (every codec library Debian
// builds them with). Linked directly, the dynamic loader would map and relocate all of them before
// main in every program that can play a movie, though most runs never open one. The movie reader
// calls FFmpeg through this table instead, filled once from the libraries.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// Each entry gives the library and then the function. The library word must match a field of both
// FFmpegHandles and FFmpegSonames, because the loader pastes it after `handles.` and `sonames.`.
// X(avutil, av_free), for instance, becomes a member named av_free here and a lookup of "av_free"
// through handles.avutil there. A new function needs just one more line, with a backslash on every
// line but the last. Every entry is mandatory: if one cannot be found, the whole table is
// withheld, so an entry that some installed library lacks disables movies that never use it.
#define ONDREL_FFMPEG_FUNCTIONS(X)                                                                                                         \
    X(avformat, avformat_alloc_context)                                                                                                    \
    X(avformat, avformat_open_input)                                                                                                       \
    X(avformat, avformat_find_stream_info)                                                                                                 \
    X(avformat, avformat_close_input)                                                                                                      \
    X(avformat, av_read_frame)                                                                                                             \
    X(avformat, av_seek_frame)                                                                                                             \
    X(avformat, avio_alloc_context)                                                                                                        \
    X(avformat, avio_context_free)                                                                                                         \
    X(avcodec, avcodec_find_decoder)                                                                                                       \
    X(avcodec, avcodec_alloc_context3)                                                                                                     \
    X(avcodec, avcodec_parameters_to_context)                                                                                              \
    X(avcodec, avcodec_open2)                                                                                                              \
    X(avcodec, avcodec_free_context)                                                                                                       \
    X(avcodec, avcodec_send_packet)                                                                                                        \
    X(avcodec, avcodec_receive_frame)                                                                                                      \
    X(avcodec, avcodec_flush_buffers)                                                                                                      \
    X(avcodec, av_packet_alloc)                                                                                                            \
    X(avcodec, av_packet_free)                                                                                                             \
    X(avcodec, av_packet_unref)                                                                                                            \
    X(avutil, av_frame_alloc)                                                                                                              \
    X(avutil, av_frame_free)                                                                                                               \
    X(avutil, av_frame_unref)                                                                                                              \
    X(avutil, av_frame_move_ref)                                                                                                           \
    X(avutil, av_malloc)                                                                                                                   \
    X(avutil, av_free)                                                                                                                     \
    X(avutil, av_log_set_level)                                                                                                            \
    X(avutil, av_strerror)                                                                                                                 \
    X(avutil, av_pix_fmt_desc_get)                                                                                                         \
    X(avutil, av_dict_get)                                                                                                                 \
    X(avutil, av_channel_layout_default)                                                                                                   \
    X(avutil, av_channel_layout_copy)                                                                                                      \
    X(avutil, av_channel_layout_uninit)                                                                                                    \
    X(swscale, sws_getCachedContext)                                                                                                       \
    X(swscale, sws_scale)                                                                                                                  \
    X(swscale, sws_freeContext)                                                                                                            \
    X(swscale, sws_getCoefficients)                                                                                                        \
    X(swscale, sws_setColorspaceDetails)                                                                                                   \
    X(swresample, swr_alloc_set_opts2)                                                                                                     \
    X(swresample, swr_init)                                                                                                                \
    X(swresample, swr_convert)                                                                                                             \
    X(swresample, swr_free)

// The members carry no initialisers, so an owner has to value-initialise the table, as
// FFmpegLibraryState does with `{}`, for pointers not yet looked up to be null. GetFFmpegLibrary
// returns a pointer to a static instance: callers share it, must not free it, and can keep it.
// Members have the same names as the functions, so a call reads `f->av_read_frame(...)` with the
// usual arguments.
struct FFmpegLibrary
{
// The `::` makes decltype name FFmpeg's global function and not the member being declared under
// the same name. For av_free the member type is `void (*)(void*)`, so calls through the table are
// type-checked against the headers like direct ones. decltype does not evaluate its operand, so
// taking the address here creates no link-time reference to the library. An entry has to be a real
// exported function: a macro has no address to take, and a function that is inline in the headers
// has no symbol to look up.
#define ONDREL_FFMPEG_MEMBER(library, name) decltype(&::name) name;
    // Members are declared in list order, which is also the order of the lookups, so the reported
    // missing function is the first one in the list.
    ONDREL_FFMPEG_FUNCTIONS(ONDREL_FFMPEG_MEMBER)
#undef ONDREL_FFMPEG_MEMBER
};

// The libraries' functions, opened and looked up on the first call (from any thread); null when a
// library or one of its functions is missing, with the reason in `error` (the same text each call).
const FFmpegLibrary* GetFFmpegLibrary(std::string* error = nullptr);
