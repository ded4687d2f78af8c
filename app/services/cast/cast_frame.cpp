/*
 * Turns cast messages into length-prefixed frames and recovers them from a stream that may arrive
 * in pieces. Outgoing JSON is written as compact text, wrapped in a protobuf message and given its
 * length. Incoming bytes gather in one buffer, from which next() cuts whole frames, so it should
 * be called after each append until it returns nothing. An oversized length marks the stream
 * broken for good, because the start of the following frame can no longer be found.
 */
#include "cast_frame.h"

#include "cast/cast_channel.pb.h"

#include <QJsonDocument>
#include <QtEndian>

#include <string>

namespace brintle {

namespace {

// The length counts the body only: a body of 300 bytes gives 00 00 01 2C followed by those bytes,
// 304 in all.
QByteArray frame(const castwire::CastMessage &message)
{
    const std::string body = message.SerializeAsString();
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out.append(body.data(), static_cast<qsizetype>(body.size()));
    return out;
}

} // namespace

QByteArray CastFrames::encodeText(const QString &source, const QString &destination, const QString &ns,
                                  const QByteArray &payload)
{
    castwire::CastMessage message;
    message.set_protocol_version(castwire::CastMessage::CASTV2_1_0);
    message.set_source_id(source.toStdString());
    message.set_destination_id(destination.toStdString());
    message.set_namespace_(ns.toStdString());
    message.set_payload_type(castwire::CastMessage::STRING);
    message.set_payload_utf8(payload.toStdString());
    return frame(message);
}

QByteArray CastFrames::encode(const CastEnvelope &envelope)
{
    return encodeText(envelope.source, envelope.destination, envelope.ns,
                      QJsonDocument(envelope.payload).toJson(QJsonDocument::Compact));
}

std::optional<CastEnvelope> CastFrames::next()
{
    while (!m_broken && m_buffer.size() >= 4) {
        const auto length = qFromBigEndian<quint32>(m_buffer.constData());
        // Checked before waiting for the body, so a huge announced length never makes the buffer
        // grow to meet it. A length of 65536 still passes; 65537 does not.
        if (length > static_cast<quint32>(kMaxFrame)) {
            m_broken = true;
            m_buffer.clear();
            return std::nullopt;
        }
        const qsizetype whole = 4 + static_cast<qsizetype>(length);
        // With a length of 300 and only 200 bytes buffered, nothing is removed, and the next call
        // reads the same length again.
        if (m_buffer.size() < whole)
            return std::nullopt;
        castwire::CastMessage message;
        const bool parsed = message.ParseFromArray(m_buffer.constData() + 4, static_cast<int>(length));
        // Removed before the result is judged, so a skipped frame is not met again on the next
        // turn of the loop.
        m_buffer.remove(0, whole);
        if (!parsed || message.payload_type() != castwire::CastMessage::STRING)
            continue;
        const QByteArray text = QByteArray::fromStdString(message.payload_utf8());
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue; // not a message this sender reads: dropped, the link stays
        return CastEnvelope{QString::fromStdString(message.source_id()),
                            QString::fromStdString(message.destination_id()),
                            QString::fromStdString(message.namespace_()), document.object()};
    }
    return std::nullopt;
}

} // namespace brintle
