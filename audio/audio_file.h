#pragma once

#include "audio_block.h"

#include <QString>

#include <memory>

class QIODevice;

// Reads a WAV or FLAC recording with libsndfile, block by block, so that a file of any length is read
// in bounded memory. Only the first channel is kept, as floats; every block is stamped with the UTC
// time of its first sample, counted from the time given for the file's first sample.
class AudioFileReader
{
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;

    // Opens a file, or any readable device (the reader does not own it). False with error() saying
    // why: it cannot be read, it is not a WAV or FLAC recording, or its sample rate is not taken.
    bool open(const QString &path, qint64 firstSampleUs);
    bool open(QIODevice *device, qint64 firstSampleUs);

    [[nodiscard]] QString error() const { return error_; }
    [[nodiscard]] int sampleRate() const { return sampleRate_; }
    [[nodiscard]] int channels() const { return channels_; }

    // The next block of at most `frames` samples; an empty block at the end of the file or after a
    // read error, which error() then names.
    [[nodiscard]] AudioBlock read(int frames);
    [[nodiscard]] bool atEnd() const { return atEnd_; }
    [[nodiscard]] qint64 framesRead() const { return framesRead_; }

private:
    bool start(qint64 firstSampleUs);

    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString error_;
    int sampleRate_ = 0;
    int channels_ = 0;
    qint64 firstSampleUs_ = 0;
    qint64 framesRead_ = 0;
    bool atEnd_ = true;
};
