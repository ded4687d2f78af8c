/*
 * Redirects Qt's process-wide message handler into a list held by the living object. Qt takes a
 * plain function, so record() finds the object through a file-level pointer, set before the
 * handler goes in and cleared after it comes out.
 */
#include "message_log.h"

#include <QLoggingCategory>

namespace brintle::test {

namespace {

MessageLog *s_current = nullptr;

} // namespace

MessageLog::MessageLog(const QString &rules)
{
    s_current = this;
    QLoggingCategory::setFilterRules(rules);
    m_previous = qInstallMessageHandler(&MessageLog::record);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
    s_current = nullptr;
}

void MessageLog::record(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // The handler runs on whichever thread logs, so this append and the copy made in messages()
    // share one lock.
    std::lock_guard lock(s_current->m_mutex);
    s_current->m_messages.append(Message{QString::fromUtf8(context.category), text});
}

QList<MessageLog::Message> MessageLog::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QStringList MessageLog::texts(const QString &category) const
{
    QStringList out;
    for (const Message &message : messages()) {
        if (category.isEmpty() || message.category == category)
            out.append(message.text);
    }
    return out;
}

} // namespace brintle::test
