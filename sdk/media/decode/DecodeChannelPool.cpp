// Making, finding and destroying the shared decode channels of the pool.

#include "sdk/media/decode/DecodeChannelPool.h"

CDecodeChannelPool& CDecodeChannelPool::Instance() {
    static CDecodeChannelPool pool;
    return pool;
}

int CDecodeChannelPool::Create(int count) {
    if (count < 0 || count > kMaxChannels) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_count = count;
    for (int i = 0; i < count; ++i) {
        if (!m_channels[i]) {
            m_channels[i] = std::make_unique<CDecodeSoftChannel>(1, i);
        }
    }
    return 1;
}

void CDecodeChannelPool::Destroy() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < m_count; ++i) {
        if (m_channels[i] && m_channels[i]->IsOpened()) {
            // A channel may still play at clear-up; no player callback may outlive it.
            m_channels[i]->Stop();
            m_channels[i]->CloseStream();
        }
        m_channels[i].reset();
    }
    m_count = 0;
}

CDecodeSoftChannel* CDecodeChannelPool::GetChannel(int index) {
    std::lock_guard<std::mutex> guard(m_lock);
    return index >= 0 && index < m_count ? m_channels[index].get() : nullptr;
}

int CDecodeChannelPool::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}
