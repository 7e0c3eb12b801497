/* The LZMA SDK's decoder, compiled into the engine from the sources the lzma-dev package ships. */
#include <lzma/LzmaDec.c>
