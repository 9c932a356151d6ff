/*
 * Reads WAV, WAVEX, RF64 or FLAC recordings through libsndfile's virtual I/O, whose callbacks work
 * on a QIODevice, so a path and a caller's device take the same route. Both open overloads build a
 * fresh Handle and hand over to start, which checks format, channel count and sample rate and
 * drops the handle on any failure. read then pulls interleaved frames into the handle's reused
 * buffer, keeps the first channel and stamps each block from the number of frames read so far.
 */
#include "audio_file.h"

#include <QFile>
#include <QIODevice>

#include "sndfile_library.h"

#include <algorithm>
#include <cmath>

namespace {

// libsndfile reads through the device, which may be a file, a buffer or a pipe with a size.
sf_count_t deviceLength(void *user) { return static_cast<QIODevice *>(user)->size(); }

// SEEK_CUR and SEEK_END offsets are first turned into an absolute position; a negative result or a
// refused seek gives -1, which libsndfile takes as failure.
sf_count_t deviceSeek(sf_count_t offset, int whence, void *user)
{
    auto *device = static_cast<QIODevice *>(user);
    qint64 to = offset;
    if (whence == SEEK_CUR)
        to += device->pos();
    else if (whence == SEEK_END)
        to += device->size();
    if (to < 0 || !device->seek(to))
        return -1;
    return device->pos();
}

sf_count_t deviceRead(void *buffer, sf_count_t count, void *user)
{
    // A device error (-1) is passed on as zero bytes, so libsndfile sees the end of the data
    // rather than a negative count.
    const qint64 read = static_cast<QIODevice *>(user)->read(static_cast<char *>(buffer), count);
    return read < 0 ? 0 : read;
}

sf_count_t deviceWrite(const void *, sf_count_t, void *) { return 0; }

sf_count_t deviceTell(void *user) { return static_cast<QIODevice *>(user)->pos(); }

bool isWavOrFlac(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_FLAC:
        return true;
    default:
        return false;
    }
}

} // namespace

struct AudioFileReader::Handle
{
    QFile file;
    QIODevice *device = nullptr;
    SF_VIRTUAL_IO io {deviceLength, deviceSeek, deviceRead, deviceWrite, deviceTell};
    SNDFILE *sound = nullptr;
    std::vector<float> interleaved;
    // The destructor body runs before the members are destroyed, so the sound is closed while the
    // QFile it reads through is still open.
    ~Handle()
    {
        if (sound)
            sndfileLibrary()->sf_close(sound);
    }
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::open(const QString &path, qint64 firstSampleUs)
{
    handle_ = std::make_unique<Handle>();
    handle_->file.setFileName(path);
    if (!handle_->file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read %1: %2").arg(path, handle_->file.errorString());
        handle_.reset();
        atEnd_ = true;
        sampleRate_ = 0;
        channels_ = 0;
        return false;
    }
    handle_->device = &handle_->file;
    return start(firstSampleUs);
}

bool AudioFileReader::open(QIODevice *device, qint64 firstSampleUs)
{
    handle_ = std::make_unique<Handle>();
    handle_->device = device;
    return start(firstSampleUs);
}

bool AudioFileReader::start(qint64 firstSampleUs)
{
    // Every field is reset before any check, so any failure below leaves atEnd true with zero rate
    // and channels, and a reader reopened after an earlier file keeps nothing of it.
    atEnd_ = true;
    framesRead_ = 0;
    sampleRate_ = 0;
    channels_ = 0;
    firstSampleUs_ = firstSampleUs;
    const SndfileLibrary *sndfile = sndfileLibrary();
    if (!sndfile) {
        error_ = QStringLiteral("cannot read recordings: %1 cannot be loaded").arg(QStringLiteral(SPARVANE_SNDFILE_FILE));
        handle_.reset();
        return false;
    }
    SF_INFO info {};
    handle_->sound = sndfile->sf_open_virtual(&handle_->io, SFM_READ, &info, handle_->device);
    if (!handle_->sound) {
        error_ = QStringLiteral("not an audio file: %1").arg(QString::fromUtf8(sndfile->sf_strerror(nullptr)));
        handle_.reset();
        return false;
    }
    if (!isWavOrFlac(info.format)) {
        error_ = QStringLiteral("not a WAV or FLAC recording");
        handle_.reset();
        return false;
    }
    if (info.channels < 1 || info.channels > 64) {
        error_ = QStringLiteral("a recording with %1 channels cannot be read").arg(info.channels);
        handle_.reset();
        return false;
    }
    if (info.samplerate < MinSampleRate || info.samplerate > MaxSampleRate) {
        error_ = QStringLiteral("unsupported sample rate %1 Hz (%2 to %3 Hz are read)")
                     .arg(info.samplerate)
                     .arg(MinSampleRate)
                     .arg(MaxSampleRate);
        handle_.reset();
        return false;
    }
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    error_.clear();
    atEnd_ = false;
    return true;
}

AudioBlock AudioFileReader::read(int frames)
{
    AudioBlock block;
    if (atEnd_ || !handle_ || frames <= 0)
        return block;
    block.sampleRate = sampleRate_;
    // The stamp comes from the frame count: at 48000 Hz after 4800 frames, the block starts 100000
    // microseconds after firstSampleUs_.
    block.startUs = sampleTimeUs(firstSampleUs_, framesRead_, sampleRate_);
    // Room for frames times channels floats: 4800 frames of a stereo file take 9600.
    handle_->interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    const SndfileLibrary &sndfile = *sndfileLibrary();
    // The count is in frames, not samples; zero or less ends the stream, and sf_error tells a
    // clean end from damage.
    const sf_count_t got = sndfile.sf_readf_float(handle_->sound, handle_->interleaved.data(), frames);
    if (got <= 0) {
        atEnd_ = true;
        if (sndfile.sf_error(handle_->sound) != SF_ERR_NO_ERROR)
            error_ = QStringLiteral("damaged recording: %1").arg(QString::fromUtf8(sndfile.sf_strerror(handle_->sound)));
        return block;
    }
    block.samples.resize(static_cast<std::size_t>(got));
    for (sf_count_t i = 0; i < got; ++i) {
        // Frame i begins at i * channels_, so this takes the first channel: with two channels,
        // frames 0, 1, 2 read floats 0, 2, 4.
        const float value = handle_->interleaved[static_cast<std::size_t>(i * channels_)];
        // A damaged file may decode to anything; the analysis takes finite samples only.
        block.samples[static_cast<std::size_t>(i)] = std::isfinite(value) ? std::clamp(value, -16.0f, 16.0f) : 0.0f;
    }
    // Advancing by the frames actually read keeps the next block's stamp following on from this
    // block's last sample.
    framesRead_ += got;
    return block;
}
