#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace brintle {

// Where recognition hears from: 16 kHz mono signed 16-bit samples in native byte order, in
// chunks, on the thread the feed lives on.
class AudioFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRate = 16000;

    using QObject::QObject;
    ~AudioFeed() override = default;

    // False when there is nothing to hear from: no device, a device that will not open, an
    // unreadable file.
    virtual bool open() = 0;
    // Stops delivering; safe when not open.
    virtual void close() = 0;

Q_SIGNALS:
    void samples(const QByteArray &pcm);
    // No more audio will come (a file's end, or a device that failed).
    void ended();
};

// The default audio input device through Qt Multimedia.
class MicrophoneFeed : public AudioFeed
{
    Q_OBJECT

public:
    explicit MicrophoneFeed(QObject *parent = nullptr);
    ~MicrophoneFeed() override;

    bool open() override;
    void close() override;

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_device = nullptr;
};

// A WAV file (16 kHz mono 16-bit PCM) delivered in chunks of `chunkMs` audio, as fast as the
// event loop takes them (recognition counts its limits in audio time, so a file of 12 s is heard
// in a fraction of that), or `paced` as a microphone would deliver them.
class WavFeed : public AudioFeed
{
    Q_OBJECT

public:
    explicit WavFeed(QString path, int chunkMs = 100, bool paced = false, QObject *parent = nullptr);

    bool open() override;
    void close() override;

    // The samples of a WAV file in the feed's format, or nothing when it is not one.
    [[nodiscard]] static std::optional<QByteArray> readPcm(const QString &path);

private:
    void deliver();

    QString m_path;
    int m_chunkBytes;
    QByteArray m_pcm;
    qsizetype m_at = 0;
    QTimer m_tick;
};

} // namespace brintle
