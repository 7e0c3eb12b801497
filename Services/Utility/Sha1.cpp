/*
 * Computes SHA-1 by collecting input in a 64-byte buffer and compressing it whenever the buffer
 * fills. Sha1Begin must come first, then the Sha1Update calls, then Sha1End; the two digest
 * functions run that sequence on a single piece. Between calls blockUsed stays below 64, since a
 * full block is consumed at once. How the input is cut into pieces does not change the digest.
 */
#include "Services/Utility/Sha1.h"

#include "Services/Utility/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t Rotl(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

void Sha1Block(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    // Words are read high byte first, as SHA-1 requires, whatever the host's byte order.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
               (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

void Sha1Begin(Sha1Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->length = 0;
    context->blockUsed = 0;
}

void Sha1Update(Sha1Context* context, const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    context->length += length;
    while (length != 0)
    {
        // With 60 bytes buffered and 10 coming in, 4 complete the block and the other 6 start the
        // next.
        const size_t take = std::min(length, sizeof(context->block) - context->blockUsed);
        std::memcpy(context->block + context->blockUsed, bytes, take);
        context->blockUsed += take;
        bytes += take;
        length -= take;
        if (context->blockUsed == sizeof(context->block))
        {
            Sha1Block(context->state, context->block);
            context->blockUsed = 0;
        }
    }
}

void Sha1End(Sha1Context* context, uint8_t digest[20])
{
    // Taken before the padding, because Sha1Update counts padding bytes into length as well.
    const uint64_t bitLength = context->length * 8;
    const uint8_t one = 0x80;
    const uint8_t zero = 0;
    Sha1Update(context, &one, 1);
    // Leaves exactly 8 bytes for the length. A 3-byte message needs 52 zeros; with 60 bytes
    // buffered, the marker and 3 zeros finish that block and 56 more zeros start another.
    while (context->blockUsed != 56)
        Sha1Update(context, &zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
    // Fills the block to 64, so this call compresses it and makes the state final. The context
    // needs Sha1Begin before it is used again.
    Sha1Update(context, lengthBytes, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(context->state[i] >> (24 - 8 * j));
}

void Sha1Digest(const void* data, size_t length, uint8_t digest[20])
{
    Sha1Context context;
    Sha1Begin(&context);
    Sha1Update(&context, data, length);
    Sha1End(&context, digest);
}

std::string Sha1HexDigest(const std::string& text)
{
    uint8_t digest[20];
    Sha1Digest(text.data(), text.size(), digest);
    return BytesToHexString(digest, sizeof(digest));
}
