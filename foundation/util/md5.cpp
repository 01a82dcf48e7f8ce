/*
 * Computes MD5 digests of passwords in GBK bytes and gives them as lowercase hex. Init() sets the
 * chaining words, Update() buffers input and runs Transform() on each full 64-byte block, and
 * Final() pads, appends the bit count and writes the digest. The calls must come in that order on
 * one Context. Final() zeroes the context, so each new digest needs a fresh Init(). The working
 * words and the digest bytes are wiped as well.
 */
#include "md5.h"

#include "gbk.h"

#include <cstring>

namespace {

// A 0x80 byte followed by 63 zeros. Final() takes between 1 and 64 bytes of it.
constexpr uchar Padding[64] = { 0x80 };

inline quint32 rotateLeft(quint32 x, int n)
{
    // The shifts passed in lie between 4 and 23, so neither shift in this line reaches 32.
    return (x << n) | (x >> (32 - n));
}

inline quint32 F(quint32 x, quint32 y, quint32 z)
{
    return (x & y) | (~x & z);
}
inline quint32 G(quint32 x, quint32 y, quint32 z)
{
    return (x & z) | (y & ~z);
}
inline quint32 H(quint32 x, quint32 y, quint32 z)
{
    return x ^ y ^ z;
}
inline quint32 I(quint32 x, quint32 y, quint32 z)
{
    return y ^ (x | ~z);
}

template<quint32 (*Fn)(quint32, quint32, quint32)>
inline void step(quint32 &a, quint32 b, quint32 c, quint32 d, quint32 x, int s, quint32 ac)
{
    // One MD5 operation: it adds the round function, the message word and the constant, rotates
    // the sum, then adds b.
    a += Fn(b, c, d) + x + ac;
    a = rotateLeft(a, s) + b;
}

// MD5 is little-endian whatever the machine is.
void encode(uchar *out, const quint32 *in, int words)
{
    for (int i = 0; i < words; ++i) {
        out[4 * i] = uchar(in[i]);
        out[4 * i + 1] = uchar(in[i] >> 8);
        out[4 * i + 2] = uchar(in[i] >> 16);
        out[4 * i + 3] = uchar(in[i] >> 24);
    }
}

void decode(quint32 *out, const uchar *in, int words)
{
    for (int i = 0; i < words; ++i) {
        out[i] = quint32(in[4 * i]) | (quint32(in[4 * i + 1]) << 8) | (quint32(in[4 * i + 2]) << 16)
            | (quint32(in[4 * i + 3]) << 24);
    }
}

// A plain memset of memory that is about to die may be dropped by the optimiser; the context
// held password material, so the wipe must happen.
void wipe(void *p, size_t n)
{
    volatile uchar *v = static_cast<volatile uchar *>(p);
    while (n--)
        *v++ = 0;
}

} // namespace

QString CMd5::HexDigest(const QString &text)
{
    return hexDigestBytes(tavelro::gbk::encode(text));
}

QString CMd5::hexDigestBytes(const QByteArray &bytes)
{
    Context context;
    Init(&context);
    Update(&context, reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    uchar digest[16];
    Final(digest, &context);
    const QString hex = QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
    // The hex text has been built, so the raw digest bytes are no longer needed.
    wipe(digest, sizeof digest);
    return hex;
}

void CMd5::Init(Context *context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void CMd5::Update(Context *context, const uchar *input, qsizetype length)
{
    if (length <= 0)
        return;
    const quint64 len = quint64(length);
    // The number of bytes already buffered, taken modulo 64. The low word is enough because 64
    // bytes is 512 bits, which divides 2^32.
    quint32 index = (context->count[0] >> 3) & 0x3f;

    // The bit count is a 64-bit number kept as two words; carry into the high word.
    const quint64 bits = (quint64(context->count[1]) << 32 | context->count[0]) + (len << 3);
    context->count[0] = quint32(bits);
    context->count[1] = quint32(bits >> 32);

    // For example, with 10 bytes buffered and 100 arriving, partLen is 54. The buffer is filled
    // and transformed, no further whole block fits (54 + 63 is not below 100), and the last 46
    // bytes go to buffer[0].
    const quint64 partLen = 64 - index;
    quint64 i = 0;
    if (len >= partLen) {
        std::memcpy(&context->buffer[index], input, partLen);
        Transform(context->state, context->buffer);
        // Whole blocks are transformed straight from the input without being copied into the
        // buffer.
        for (i = partLen; i + 63 < len; i += 64)
            Transform(context->state, &input[i]);
        index = 0;
    }
    std::memcpy(&context->buffer[index], &input[i], len - i);
}

void CMd5::Final(uchar digest[16], Context *context)
{
    uchar bits[8];
    // The bit count is taken before padding, because the Update() calls below increase it.
    encode(bits, context->count, 2);

    const quint32 index = (context->count[0] >> 3) & 0x3f;
    // Padding brings the buffered length to 56 modulo 64, leaving room for the 8 count bytes. With
    // 10 bytes buffered the pad is 46 bytes, one block. With 60 buffered it is 60, so 128 bytes
    // are processed in all.
    const quint32 padLen = index < 56 ? 56 - index : 120 - index;
    Update(context, Padding, padLen);
    Update(context, bits, 8);

    encode(digest, context->state, 4);
    wipe(context, sizeof *context);
}

void CMd5::Transform(quint32 state[4], const uchar block[64])
{
    quint32 a = state[0];
    quint32 b = state[1];
    quint32 c = state[2];
    quint32 d = state[3];
    quint32 x[16];
    decode(x, block, 16);

    // Round 1
    step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<F>(c, d, a, b, x[2], 17, 0x242070db);
    step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<G>(d, a, b, c, x[10], 9, 0x02441453);
    step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added into the chaining words instead of replacing them.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;

    wipe(x, sizeof x);
}
