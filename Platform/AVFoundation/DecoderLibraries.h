#pragma once
// The decoder's C headers, for this area's sources only (a private header, so that the C linkage
// block stays around them).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
