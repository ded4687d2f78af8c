#pragma once

#include <QByteArray>
#include <QString>

namespace brintle {

// Status, content type and the first piece of a response, without the rest of the body.
struct UrlPeek {
    int status = 0;
    QString contentType; // the MIME type without parameters; empty when the response has none
    QByteArray head;     // the first chunk of the body as it arrived; empty when none came in time
};

} // namespace brintle
