// The built alarm sounds: every default sound file is a valid WAV with an audible tone of its own.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QtEndian>

#include "client/foundation/AppFolders.h"

namespace {

struct WavFile {
    bool valid = false;
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    QByteArray samples;
};

// Reads the plain 44-byte header layout that the build writes.
WavFile readWav(const QString& path) {
    WavFile wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return wav;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        bytes.mid(36, 4) != "data") {
        return wav;
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    wav.format = qFromLittleEndian<quint16>(b + 20);
    wav.channels = qFromLittleEndian<quint16>(b + 22);
    wav.rate = qFromLittleEndian<quint32>(b + 24);
    wav.bits = qFromLittleEndian<quint16>(b + 34);
    const quint32 dataBytes = qFromLittleEndian<quint32>(b + 40);
    wav.valid = qFromLittleEndian<quint32>(b + 4) == 36 + dataBytes &&
                static_cast<int>(dataBytes) == bytes.size() - 44;
    wav.samples = bytes.mid(44);
    return wav;
}

int peak(const QByteArray& samples) {
    int highest = 0;
    for (int i = 0; i + 1 < samples.size(); i += 2) {
        const auto value = qFromLittleEndian<qint16>(samples.constData() + i);
        highest = std::max(highest, std::abs(static_cast<int>(value)));
    }
    return highest;
}

}  // namespace

TEST(AlarmSounds, EveryDefaultSoundIsBuiltAsAnAudibleToneOfItsOwn) {
    // The files that the local settings name for alarm kinds 1, 2, 3, 4 and 7.
    const char* names[] = {"lost.wav", "outAlarm.wav", "motion.wav", "cover.wav", "analyze.wav"};
    QSet<QByteArray> distinct;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const WavFile wav = readWav(resourceFolder() + QStringLiteral("/sound/") + name);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.format, 1);  // PCM
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 8000u);
        const double seconds = wav.samples.size() / 2.0 / wav.rate;
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 3.0);
        EXPECT_GT(peak(wav.samples), 8000);   // audible, not silence
        EXPECT_LT(peak(wav.samples), 32767);  // not clipped
        distinct.insert(wav.samples);
    }
    EXPECT_EQ(distinct.size(), 5);
}
