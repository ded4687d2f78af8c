/*
 * Gives speech recognition one stream of 16 kHz mono 16-bit chunks from either of two sources. The
 * microphone feed is pushed by its device: bytes that arrive go straight out as samples. The WAV
 * feed checks and loads its whole file on open, then a timer cuts the buffer into chunks until it
 * runs out.
 */
#include "services/voice/audio_feed.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include <optional>

namespace brintle {

MicrophoneFeed::MicrophoneFeed(QObject *parent) : AudioFeed(parent) {}

MicrophoneFeed::~MicrophoneFeed()
{
    MicrophoneFeed::close();
}

bool MicrophoneFeed::open()
{
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        close();
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, [this] {
        QByteArray pcm = m_device->readAll();
        pcm.chop(pcm.size() % 2);
        if (!pcm.isEmpty())
            Q_EMIT samples(pcm);
    });
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // A stop without an error is not reported as an end.
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            Q_EMIT ended();
    });
    return true;
}

void MicrophoneFeed::close()
{
    if (!m_source)
        return;
    // Disconnecting comes first, so that the state change from stop() cannot come back as ended().
    m_source->disconnect(this);
    if (m_device)
        m_device->disconnect(this);
    m_source->stop();
    m_device = nullptr;
    m_source.reset();
}

// At 16 samples per millisecond and 2 bytes each, 100 ms makes 3200 bytes.
WavFeed::WavFeed(QString path, int chunkMs, bool paced, QObject *parent)
    : AudioFeed(parent), m_path(std::move(path)), m_chunkBytes(kRate / 1000 * chunkMs * 2)
{
    // An interval of 0 fires on each pass of the event loop, so other events still get their turn.
    m_tick.setInterval(paced ? chunkMs : 0);
    connect(&m_tick, &QTimer::timeout, this, &WavFeed::deliver);
}

std::optional<QByteArray> WavFeed::readPcm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = file.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(all.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(all.constData() + at); };
    bool formatOk = false;
    for (qsizetype at = 12; at + 8 <= all.size();) {
        const QByteArray id = all.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        // Compared with what is left of the file, so a chunk that claims more than that refuses
        // the whole file.
        if (size > all.size() - body)
            return std::nullopt;
        // The format must come before the data: the first data chunk settles the result.
        if (id == "fmt " && size >= 16)
            formatOk = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == quint32(kRate) && u16(body + 14) == 16;
        else if (id == "data")
            return formatOk ? std::optional(all.mid(body, size - size % 2)) : std::nullopt;
        // Chunks are padded to even length: one of 5 bytes moves on by 8 + 6.
        at = body + size + size % 2;
    }
    return std::nullopt;
}

bool WavFeed::open()
{
    std::optional<QByteArray> pcm = readPcm(m_path);
    if (!pcm)
        return false;
    m_pcm = std::move(*pcm);
    m_at = 0;
    m_tick.start();
    return true;
}

void WavFeed::close()
{
    m_tick.stop();
}

void WavFeed::deliver()
{
    // The end gets a tick of its own: 7000 bytes in chunks of 3200 go out as 3200, 3200 and 600,
    // then ended().
    if (m_at >= m_pcm.size()) {
        m_tick.stop();
        Q_EMIT ended();
        return;
    }
    const QByteArray chunk = m_pcm.mid(m_at, m_chunkBytes);
    // Moved on before the signal, so a receiver that reopens the feed starts at 0.
    m_at += chunk.size();
    Q_EMIT samples(chunk);
}

} // namespace brintle
