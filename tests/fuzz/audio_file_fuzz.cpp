#include "audio_file.h"
#include "fuzz_check.h"

#include <QBuffer>

#include <cmath>

// Any bytes as a recording: the reader either refuses it with a reason, or reads it in blocks of at
// most the size asked for, each stamped with the time of its first sample and holding finite samples,
// until the end or a read error that it names.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    constexpr qint64 StartUs = 1'797'886'800'000'000;
    AudioFileReader reader;
    if (!reader.open(&device, StartUs)) {
        FUZZ_CHECK(!reader.error().isEmpty());
        FUZZ_CHECK(reader.atEnd());
        FUZZ_CHECK(reader.read(100).samples.empty());
        return 0;
    }
    FUZZ_CHECK(reader.sampleRate() >= MinSampleRate && reader.sampleRate() <= MaxSampleRate);
    FUZZ_CHECK(reader.channels() >= 1);
    qint64 frames = 0;
    // A header may promise far more than the bytes hold; a few million frames are enough to look at.
    for (int round = 0; !reader.atEnd() && frames < 4'000'000; ++round) {
        const int asked = 1 + round % 4096;
        const AudioBlock block = reader.read(asked);
        FUZZ_CHECK(int(block.samples.size()) <= asked);
        FUZZ_CHECK(block.sampleRate == reader.sampleRate());
        FUZZ_CHECK(block.startUs == sampleTimeUs(StartUs, frames, reader.sampleRate()));
        for (const float sample : block.samples)
            FUZZ_CHECK(std::isfinite(sample) && std::abs(sample) <= 16);
        frames += qint64(block.samples.size());
        FUZZ_CHECK(reader.framesRead() == frames);
        if (block.samples.empty())
            FUZZ_CHECK(reader.atEnd());
    }
    return 0;
}
