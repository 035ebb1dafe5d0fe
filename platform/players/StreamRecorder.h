#pragma once
// Raw recording of the bytes fed to a port, starting at the first point a player can decode
// from (an H.264 SPS / H.265 VPS, or the pack header of the pack that carries it, or a talk
// frame), so the file plays alone from its first picture, and holding whole pictures only.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sendral::players {

// Writes a recording file from fed bytes. The file opens with the stream's parameter sets: in a
// program stream the packet that carries them is trimmed to start with them. The bytes of the
// picture being fed are held back until the next picture begins, and a stop drops them, so a
// file ends after its last whole picture (in a program stream the packet where that picture
// ends is shortened to end with it). A stream whose packing cannot be followed is written as
// fed. A recording that holds no whole picture at its stop (the stream never showed its
// parameter sets, or its first picture never ended) is removed, never kept as an empty file.
// Thread: used under the owning port's record lock.
class StreamRecorder {
public:
    // How a recording ended.
    enum class End { Saved, NothingRecorded, WriteFailed, NotRecording };

    ~StreamRecorder() { Finish(); }
    bool Start(const std::string& path);
    // Closes the file: Saved when it holds a whole picture (or talk) and every write succeeded;
    // NothingRecorded when it held none (the file is removed).
    End Finish();
    bool Stop() { return Finish() == End::Saved; }
    bool Active() const { return m_file != nullptr; }
    // Records the fed bytes. True when a write to the file failed just now, the recording's
    // first: from then on nothing more is written, and Finish says WriteFailed.
    bool Write(const uint8_t* data, size_t length);

private:
    enum class Layout { Program, Elementary, AsFed };
    enum class Codec { Unknown, H264, H265 };
    // A place in the held bytes: the packet that holds it (a program stream; else the place
    // itself) and the byte.
    struct Place {
        size_t unit = 0;
        size_t at = 0;
    };

    // Offset in the joined bytes where the recording starts, -1 when there is none, or
    // kWaitForMore when the bytes from a start point on are kept to tell the layout.
    static constexpr long kWaitForMore = -2;
    long FindSyncPoint(const std::vector<uint8_t>& joined);
    void Begin(std::vector<uint8_t> bytes);
    void Follow();
    // Parses the complete packets of a program stream from m_parsed on.
    void ParseProgram();
    // Handles one video packet; false when it was dropped or trimmed (to be parsed again).
    bool ScanVideoPacket(size_t unit, size_t length);
    void ScanElementary();
    // One NAL unit starting at `at` (its start code), with `avail` bytes of it at hand.
    void OnNal(size_t unit, size_t at, size_t avail);
    void Flush(size_t upTo);
    void WriteAsFed();
    // Writes the bytes to the file unless a write failed before; notes a failure.
    void WriteOut(const uint8_t* data, size_t length);
    void Reset();

    FILE* m_file = nullptr;
    std::string m_path;
    // A whole picture (or talk, or a stream written as fed) is in the file or is written at
    // the stop.
    bool m_holdsContent = false;
    bool m_writeFailed = false;  // a write to the file failed: nothing more goes to it
    bool m_synced = false;
    bool m_awaitingLayout = false;  // m_tail holds parameter sets of a stream not yet told apart
    std::vector<uint8_t> m_tail;    // last bytes before sync, for a start code split across blocks
    Layout m_layout = Layout::AsFed;
    Codec m_codec = Codec::Unknown;
    std::vector<uint8_t> m_held;     // bytes after the last whole picture written
    size_t m_parsed = 0;             // held bytes already parsed
    bool m_started = false;          // the parameter sets were found
    bool m_seenSlice = false;        // a picture slice since the last picture start
    std::optional<Place> m_prefix;   // first unit after that slice that may open a picture
    std::optional<Place> m_picture;  // where the latest picture starts
};

// Offset of the first point a recording can start from, or -1. A program stream without
// parameter sets in the data (before the first key picture) gives -1.
long FindRecordStart(const uint8_t* data, size_t length);

}  // namespace sendral::players
