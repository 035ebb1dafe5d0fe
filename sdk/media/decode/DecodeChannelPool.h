#pragma once
// The shared decode channels of playback, download and voice talk: up to 64 channels, made at
// library start (ports 0..count-1, drawing into windows) and destroyed at clear-up.

#include <mutex>

#include "sdk/media/decode/DecodeChannel.h"

// Threads: Create, Destroy and GetChannel are safe from any thread; a channel returned by
// GetChannel is used by its one owner (the playback or talk processor) and stays valid until
// Destroy.
class CDecodeChannelPool {
public:
    static constexpr int kMaxChannels = 64;

    static CDecodeChannelPool& Instance();

    // Stores the count (at most 64) and fills every empty slot 0..count-1 with a channel whose
    // port is its index and whose display flag is 1. 1, or 0 when the count is out of range.
    int Create(int count);
    // Deletes the channels of slots 0..count-1 (each stopped and closed first) and empties them.
    void Destroy();
    // The channel of an index, or null outside 0..count-1.
    CDecodeSoftChannel* GetChannel(int index);
    int Count();

private:
    CDecodeChannelPool() = default;
    std::mutex m_lock;
    std::unique_ptr<CDecodeSoftChannel> m_channels[kMaxChannels];
    int m_count = 0;
};
