#pragma once
// The talk audio of a voice talk: G.711 A-law and mu-law from 16-bit samples, the talk frame
// (an 8-byte header before each encoded buffer) and how each audio format is captured, encoded
// and framed. Pure functions, safe from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Audio formats the platform gives a talk.
enum TalkAudioFormat : int32_t {
    kTalkPcm0 = 0,
    kTalkPcm1 = 1,
    kTalkAlaw = 2,
    kTalkAmrNb = 3,
    kTalkMulaw = 4,
};

// Codec byte of the talk frame header.
enum TalkFrameCodec : uint8_t {
    kTalkCodecPcm8 = 7,
    kTalkCodecPcm = 12,
    kTalkCodecG711 = 14,
    kTalkCodecAmrNb = 20,
};

constexpr size_t kTalkHeaderBytes = 8;
constexpr int kAmrFrameSamples = 160;
constexpr int kAmrMode102 = 6;  // 10.2 kbit/s

uint8_t LinearToAlaw(int16_t sample);
uint8_t LinearToMulaw(int16_t sample);

// Bytes the capture hands over per callback for an audio format.
int TalkCaptureLength(int format);

// Appends one talk frame: 00 00 01 FA, codec, 02, payload length (little-endian), payload.
void AppendTalkFrame(std::vector<uint8_t>* out, uint8_t codec, const uint8_t* payload,
                     size_t length);

// Encodes one frame of 160 samples into out (at least 32 bytes); the byte count, or a value not
// above 0 on failure.
using AmrFrameEncoder = std::function<int(const int16_t* pcm, uint8_t* out)>;

// Turns one captured buffer into the talk frames to send, calling send once per frame:
// - A-law (2) and mu-law (4): one frame of one byte per 16-bit sample, codec 14;
// - AMR-NB (3): one frame per whole 160-sample frame of the buffer (a frame the encoder
//   refuses is left out), codec 20;
// - PCM (0, 1): each byte plus 128, codec 7 for 8 bits per sample, 12 otherwise;
// - any other format: nothing.
// Returns the number of frames sent.
int EncodeTalkBuffer(int format, int bitsPerSample, const uint8_t* data, int length,
                     const AmrFrameEncoder& amr,
                     const std::function<void(const uint8_t* frame, size_t length)>& send);
