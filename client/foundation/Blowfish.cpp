// The Blowfish key schedule, block rounds and the ECB, CBC and CFB passes over a buffer.

#include "client/foundation/Blowfish.h"

#include <algorithm>
#include <cstring>

namespace {

// Enciphers and deciphers buffers of 8-byte blocks with a key schedule held in the object.
// setKey() must fill the subkeys, S-boxes and starting chain block before other calls give results
// for that key; the constructor runs it without a key. Buffer calls all end in process(), which
// reads each block as two big-endian words, passes it through runRounds() as the mode asks, and
// writes it back. The buffer calls are const, so no chain state carries over from one to the next.
CBlowfish::Block readBlock(const unsigned char* bytes) {
    const auto word = [](const unsigned char* b) {
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
               uint32_t(b[3]);
    };
    return CBlowfish::Block{word(bytes), word(bytes + 4)};
}

void writeBlock(const CBlowfish::Block& block, unsigned char* bytes) {
    const auto put = [](uint32_t w, unsigned char* b) {
        b[0] = static_cast<unsigned char>(w >> 24);
        b[1] = static_cast<unsigned char>(w >> 16);
        b[2] = static_cast<unsigned char>(w >> 8);
        b[3] = static_cast<unsigned char>(w);
    };
    put(block.left, bytes);
    put(block.right, bytes + 4);
}

CBlowfish::Block exclusiveOr(const CBlowfish::Block& a, const CBlowfish::Block& b) {
    return CBlowfish::Block{a.left ^ b.left, a.right ^ b.right};
}

int normalizedMode(int mode) {
    return mode == CBlowfish::ModeCbc || mode == CBlowfish::ModeCfb ? mode : CBlowfish::ModeEcb;
}

bool usableLength(unsigned length) {
    // A length of 12 is refused as a whole; no padding is added and no leading block is processed.
    return length != 0 && length % CBlowfish::kBlockBytes == 0;
}

}  // namespace

CBlowfish::CBlowfish() {
    setKey(nullptr, 0);
}

// Each byte of the half, from the highest down, picks a word from its own S-box: 0x12345678 reads
// entries 0x12, 0x34, 0x56 and 0x78. The sums wrap modulo 2^32, which the cipher relies on, so the
// type must stay 32 bits wide and unsigned.
uint32_t CBlowfish::feistel(uint32_t half) const {
    return ((m_s[0][half >> 24] + m_s[1][(half >> 16) & 0xFF]) ^ m_s[2][(half >> 8) & 0xFF]) +
           m_s[3][half & 0xFF];
}

CBlowfish::Block& CBlowfish::runRounds(Block& block, bool decipher) const {
    // Deciphering runs the same rounds with the subkeys in reverse order.
    const auto subkey = [this, decipher](int index) { return m_p[decipher ? 17 - index : index]; };
    uint32_t left = block.left;
    uint32_t right = block.right;
    for (int round = 0; round < 16; ++round) {
        left ^= subkey(round);
        right ^= feistel(left);
        std::swap(left, right);
    }
    // Undoes the swap of the sixteenth round, so that the last two subkeys meet the right halves;
    // without it deciphering would not reverse enciphering.
    std::swap(left, right);
    right ^= subkey(16);
    left ^= subkey(17);
    block = Block{left, right};
    return block;
}

CBlowfish::Block& CBlowfish::encryptBlock(Block& block) const {
    return runRounds(block, false);
}

CBlowfish::Block& CBlowfish::decryptBlock(Block& block) const {
    return runRounds(block, true);
}

void CBlowfish::setKey(const unsigned char* key, unsigned keyLength, const Block& initialBlock) {
    // The tables start again from the constants, because the schedule below overwrites them; a
    // second key would otherwise depend on the first.
    std::memcpy(m_p, kPiWords, sizeof(m_p));
    std::memcpy(m_s, kPiWords + 18, sizeof(m_s));
    // A null key counts as length 0, which skips the mixing and also keeps the modulo below from
    // dividing by zero.
    keyLength = key != nullptr ? std::min(keyLength, kMaxKeyBytes) : 0;
    if (keyLength > 0) {
        unsigned position = 0;
        for (uint32_t& subkey : m_p) {
            uint32_t word = 0;
            // The key bytes repeat cyclically across the subkeys: a 3-byte key A, B, C gives the
            // words ABCA, BCAB, CABC and so on.
            for (int i = 0; i < 4; ++i) {
                word = (word << 8) | key[position];
                position = (position + 1) % keyLength;
            }
            subkey ^= word;
        }
    }
    // One block, zero at first, is enciphered again and again, and each result replaces the next
    // two table words. Later passes already use the replaced words, so the order, subkeys before
    // S-boxes, is part of the cipher: 9 passes for the 18 subkeys, then 128 for each S-box.
    Block block;
    for (size_t i = 0; i < 18; i += 2) {
        encryptBlock(block);
        m_p[i] = block.left;
        m_p[i + 1] = block.right;
    }
    for (auto& box : m_s) {
        for (size_t i = 0; i < 256; i += 2) {
            encryptBlock(block);
            box[i] = block.left;
            box[i + 1] = block.right;
        }
    }
    m_initial = initialBlock;
    m_chain = initialBlock;
}

void CBlowfish::process(const unsigned char* in, unsigned char* out, unsigned length, int mode,
                        bool decipher) const {
    if (!usableLength(length)) {
        return;
    }
    mode = normalizedMode(mode);
    // A copy, so every buffer starts from the block given to setKey(). Data split over two calls
    // therefore comes out differently in CBC and CFB than in one call.
    Block previous = m_chain;  // the last cipher block
    for (unsigned offset = 0; offset < length; offset += kBlockBytes) {
        // The input is copied before anything is written, which lets in and out be the same
        // buffer.
        const Block input = readBlock(in + offset);
        Block output = input;
        if (mode == ModeCfb) {
            // CFB enciphers the previous cipher block in both directions and XORs the result with
            // the data; the copy is needed because encryptBlock() changes its argument.
            Block stream = previous;
            output = exclusiveOr(input, encryptBlock(stream));
        } else if (mode == ModeCbc && !decipher) {
            output = exclusiveOr(input, previous);
            encryptBlock(output);
        } else if (mode == ModeCbc) {
            output = exclusiveOr(decryptBlock(output), previous);
        } else {
            runRounds(output, decipher);
        }
        // Chaining runs on cipher blocks: the input when deciphering, the output when enciphering.
        previous = decipher ? input : output;
        writeBlock(output, out + offset);
    }
}

void CBlowfish::encrypt(const unsigned char* in, unsigned char* out, unsigned length,
                        int mode) const {
    process(in, out, length, mode, false);
}

void CBlowfish::decrypt(const unsigned char* in, unsigned char* out, unsigned length,
                        int mode) const {
    process(in, out, length, mode, true);
}

void CBlowfish::encryptInPlace(unsigned char* buffer, unsigned length, int mode) const {
    encrypt(buffer, buffer, length, mode);
}

void CBlowfish::decryptInPlace(unsigned char* buffer, unsigned length, int mode) const {
    decrypt(buffer, buffer, length, mode);
}
