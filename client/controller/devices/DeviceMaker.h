#pragma once
// The device makers whose numbers change what the client writes.

// The makers (CDevice::getManufacturer) whose devices' recordings are files of their own kind;
// every other maker's are the stream as it comes, an MPEG program stream (H.264 or H.265 video
// with its audio), named ".mpg" as players and file managers know that container.
enum class DeviceMaker : int { DavFiles = 1, Mp4Files = 2 };

// The ending, without its dot, of a recording or download of a device of that maker.
constexpr const char* recordingExtension(int maker) {
    return maker == static_cast<int>(DeviceMaker::DavFiles)   ? "dav"
           : maker == static_cast<int>(DeviceMaker::Mp4Files) ? "mp4"
                                                              : "mpg";
}
