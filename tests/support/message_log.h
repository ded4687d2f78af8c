#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

#include <mutex>

namespace brintle::test {

// Every message logged, from any thread, while it lives, with the logging categories that
// `rules` switches on (as QLoggingCategory::setFilterRules reads them). One at a time.
class MessageLog
{
public:
    struct Message {
        QString category;
        QString text;
    };

    explicit MessageLog(const QString &rules = QStringLiteral("*.debug=true"));
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    [[nodiscard]] QList<Message> messages() const;
    // The texts of the messages, of one category when one is named.
    [[nodiscard]] QStringList texts(const QString &category = {}) const;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
};

} // namespace brintle::test
