#pragma once
// The Blowfish block cipher with ECB, CBC and CFB buffer modes.

#include <cstddef>
#include <cstdint>

// Standard Blowfish (16 rounds, key of 1 to 56 bytes) with three chaining modes for buffers.
// Each 8-byte block is read as two big-endian 32-bit words, so ECB output equals the published
// test vectors. A plain value object: no shared state, one object per thread.
// One 8-byte block as two 32-bit words (bytes 0 to 3 form the left word, byte 0 most
// significant).
struct BlowfishBlock {
    uint32_t left = 0;
    uint32_t right = 0;
};

class CBlowfish {
public:
    using Block = BlowfishBlock;

    // Buffer modes; any other number is treated as ECB.
    enum Mode { ModeEcb = 0, ModeCbc = 1, ModeCfb = 2 };

    static constexpr unsigned kMaxKeyBytes = 56;
    static constexpr unsigned kBlockBytes = 8;
    static constexpr size_t kPiWordCount = 18 + 4 * 256;
    // The initial P-array and S-boxes: the fractional hexadecimal digits of pi.
    static const uint32_t kPiWords[kPiWordCount];

    CBlowfish();

    // Key schedule; a key longer than 56 bytes is cut to 56. The initial block starts the chain
    // of every later CBC or CFB buffer operation.
    void setKey(const unsigned char* key, unsigned keyLength, const Block& initialBlock = Block());

    Block& encryptBlock(Block& block) const;
    Block& decryptBlock(Block& block) const;

    // Enciphers or deciphers `length` bytes; nothing happens unless the length is a non-zero
    // multiple of 8. Input and output may be the same buffer.
    void encrypt(const unsigned char* in, unsigned char* out, unsigned length, int mode) const;
    void decrypt(const unsigned char* in, unsigned char* out, unsigned length, int mode) const;
    void encryptInPlace(unsigned char* buffer, unsigned length, int mode) const;
    void decryptInPlace(unsigned char* buffer, unsigned length, int mode) const;

private:
    uint32_t feistel(uint32_t half) const;
    Block& runRounds(Block& block, bool decipher) const;
    void process(const unsigned char* in, unsigned char* out, unsigned length, int mode,
                 bool decipher) const;

    Block m_initial;
    Block m_chain;
    uint32_t m_p[18];
    uint32_t m_s[4][256];
};
