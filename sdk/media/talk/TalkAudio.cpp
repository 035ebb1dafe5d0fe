// G.711 encoding of talk audio, the talk frame, and the capture length of each audio format.

#include "sdk/media/talk/TalkAudio.h"

#include <cstring>

namespace {

// Ends of the eight segments of the companding curves.
constexpr int kAlawSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
// These ends apply to magnitudes that already include the bias, unlike the A-law ends, which apply
// to the plain magnitude.
constexpr int kMulawSegmentEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
// Equals 33: the bias of 132 for 16-bit samples, scaled down to the 14-bit range used here.
constexpr int kMulawBias = 0x84 >> 2;
constexpr int kMulawClip = 8159;

// Returns the first segment whose end is not below the value, ends included: with the A-law table
// 31 gives 0 and 32 gives 1. A result of 8 means the value lies beyond the last end.
int Segment(int value, const int (&ends)[8]) {
    for (int i = 0; i < 8; ++i) {
        if (value <= ends[i]) {
            return i;
        }
    }
    return 8;
}

int16_t SampleAt(const uint8_t* data, int index) {
    int16_t sample;
    // Copied bytewise because the capture buffer need not be aligned for 16-bit access; the bytes
    // are taken in the machine's own order.
    memcpy(&sample, data + 2 * index, sizeof sample);
    return sample;
}

}  // namespace

uint8_t LinearToAlaw(int16_t sample) {
    int value = sample >> 3;  // 13-bit magnitude range
    // The mask holds the sign bit (0x80, set for samples not below zero) and the A-law inversion
    // of alternate bits (0x55).
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        // One's complement keeps both signs in 0 to 4095: -1 becomes 0 and -4096 becomes 4095.
        value = -value - 1;
    }
    const int segment = Segment(value, kAlawSegmentEnds);
    if (segment >= 8) {
        return static_cast<uint8_t>(0x7F ^ mask);
    }
    int code = segment << 4;
    // Segments 0 and 1 share a step of 2; from there the step doubles per segment. Sample 1000
    // gives value 125, segment 2 and low bits 15, so code 0x2F, sent as 0xFA.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

uint8_t LinearToMulaw(int16_t sample) {
    int value = sample >> 2;  // 14-bit range
    int mask = 0xFF;
    if (value < 0) {
        value = -value - 1;  // one's complement, as the reference coder takes negative samples
        mask = 0x7F;
    }
    if (value > kMulawClip) {
        value = kMulawClip;
    }
    value += kMulawBias;
    const int segment = Segment(value, kMulawSegmentEnds);
    // Reached by the loudest samples: the clip value 8159 plus 33 is 8192, one above the last end.
    // They get the top code, 0x80 for positive and 0x00 for negative samples.
    if (segment >= 8) {
        return static_cast<uint8_t>(0x7F ^ mask);
    }
    // The bias puts the leading one at bit segment + 5, so this shift keeps the four bits below
    // it. Sample 1000 gives 250, with bias 283, segment 3 and low bits 1: code 0x31, sent as 0xCE.
    const int code = (segment << 4) | ((value >> (segment + 1)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int TalkCaptureLength(int format) {
    switch (format) {
        case kTalkAlaw:
            return 640;
        case kTalkAmrNb:
            // 640 samples of 16 bits, exactly four AMR frames, so EncodeTalkBuffer has no
            // remainder to drop.
            return 1280;
        case kTalkMulaw:
        case 5:
            return 320;
        default:
            return 1024;
    }
}

void AppendTalkFrame(std::vector<uint8_t>* out, uint8_t codec, const uint8_t* payload,
                     size_t length) {
    // The length counts the payload without this header and has 16 bits, so a payload must not
    // exceed 65535 bytes. For 320 bytes the two length bytes are 0x40, 0x01.
    const uint8_t header[kTalkHeaderBytes] = {0x00,
                                              0x00,
                                              0x01,
                                              0xFA,
                                              codec,
                                              0x02,
                                              static_cast<uint8_t>(length & 0xFF),
                                              static_cast<uint8_t>((length >> 8) & 0xFF)};
    out->insert(out->end(), header, header + kTalkHeaderBytes);
    // The payload must not lie inside out, because growing the vector can move its storage.
    out->insert(out->end(), payload, payload + length);
}

int EncodeTalkBuffer(int format, int bitsPerSample, const uint8_t* data, int length,
                     const AmrFrameEncoder& amr,
                     const std::function<void(const uint8_t* frame, size_t length)>& send) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    std::vector<uint8_t> frame;
    std::vector<uint8_t> payload;
    auto emit = [&](uint8_t codec) {
        // One buffer serves every frame of the call, so the bytes given to send are valid only
        // until it returns.
        frame.clear();
        AppendTalkFrame(&frame, codec, payload.data(), payload.size());
        send(frame.data(), frame.size());
    };
    // An odd last byte is left out for G.711 and AMR; the PCM formats send the whole length.
    const int samples = length / 2;
    switch (format) {
        case kTalkAlaw:
        case kTalkMulaw:
            payload.resize(static_cast<size_t>(samples));
            for (int i = 0; i < samples; ++i) {
                const int16_t s = SampleAt(data, i);
                payload[static_cast<size_t>(i)] =
                    format == kTalkAlaw ? LinearToAlaw(s) : LinearToMulaw(s);
            }
            emit(kTalkCodecG711);
            return 1;
        case kTalkAmrNb: {
            int sent = 0;
            int16_t pcm[kAmrFrameSamples];
            uint8_t encoded[64];
            // Samples after the last whole frame are dropped, not kept for the next buffer: 400
            // samples give two frames and lose 80.
            for (int first = 0; first + kAmrFrameSamples <= samples; first += kAmrFrameSamples) {
                memcpy(pcm, data + 2 * first, sizeof pcm);
                const int n = amr ? amr(pcm, encoded) : 0;
                // An empty encoder function counts as a refusal too. The upper bound keeps the
                // assign below from reading past the 64-byte buffer.
                if (n <= 0 || n > static_cast<int>(sizeof encoded)) {
                    continue;
                }
                payload.assign(encoded, encoded + n);
                emit(kTalkCodecAmrNb);
                ++sent;
            }
            return sent;
        }
        case kTalkPcm0:
        case kTalkPcm1:
            payload.assign(data, data + length);
            // The shift works on single bytes whatever the sample width, so a 16-bit zero goes out
            // as 0x80 0x80. Only the codec byte depends on bitsPerSample.
            for (uint8_t& b : payload) {
                b = static_cast<uint8_t>(b + 128);
            }
            emit(bitsPerSample == 8 ? kTalkCodecPcm8 : kTalkCodecPcm);
            return 1;
        default:
            return 0;
    }
}
