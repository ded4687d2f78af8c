#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace brintle {

// One message as it travels: who sends it to whom, on which namespace, and its JSON payload.
struct CastEnvelope {
    QString source;
    QString destination;
    QString ns;
    QJsonObject payload;
};

// The frames on a cast connection: a 4-byte big-endian length, then the encoded message.
class CastFrames
{
public:
    // Frames longer than this are not read; the connection that sent one is closed.
    static constexpr qsizetype kMaxFrame = qsizetype{64} * 1024;

    [[nodiscard]] static QByteArray encode(const CastEnvelope &envelope);
    // The encoding with any payload text, for a peer that sends what a receiver would not.
    [[nodiscard]] static QByteArray encodeText(const QString &source, const QString &destination, const QString &ns,
                                               const QByteArray &payload);

    // Takes bytes as they arrive.
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next whole message. A frame that does not decode, or whose payload is not a JSON
    // object, is skipped; none when no whole frame is waiting or the stream went bad.
    [[nodiscard]] std::optional<CastEnvelope> next();
    // A frame announced itself longer than kMaxFrame: nothing more is read.
    [[nodiscard]] bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace brintle
