#pragma once

// A small XMLTV guide for a fixed evening (today at 20:30 local time), served by the test
// provider in place of its made-up guide: for one channel that keeps catch-up, programmes from
// before the page's three hours back to past a day ahead; for one that keeps none, one past
// programme and sixty short ones from 20:00. Header-only.

#include "catalog_generator.h"

#include <QDateTime>
#include <QString>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brintle::test {

// Today at 20:30 local time: the clock of the pages and of the state in these tests.
inline QDateTime evening()
{
    return QDateTime(QDate::currentDate(), QTime(20, 30));
}

inline QDateTime todayAt(int hour, int minute, int days = 0)
{
    return QDateTime(QDate::currentDate().addDays(days), QTime(hour, minute));
}

// Channels of the made-up catalog, by stream id, whose guide ids no other channel shares.
struct EveningChannels {
    int archived = 0; // keeps catch-up
    int plain = 0;    // keeps none
    std::string archivedGuide, plainGuide;
};

inline EveningChannels pickEveningChannels(const testprovider::GeneratedCatalog &catalog)
{
    EveningChannels out;
    std::set<std::string> seen, twice;
    for (const auto &channel : catalog.channels)
        if (!seen.insert(channel.epgId).second)
            twice.insert(channel.epgId);
    for (const auto &channel : catalog.channels) {
        if (channel.epgId.empty() || twice.count(channel.epgId) || channel.duplicateOf >= 0)
            continue;
        if (channel.archiveDays > 0 && !out.archived) {
            out.archived = channel.id;
            out.archivedGuide = channel.epgId;
        } else if (channel.archiveDays == 0 && !out.plain) {
            out.plain = channel.id;
            out.plainGuide = channel.epgId;
        }
    }
    return out;
}

inline std::string eveningGuide(const EveningChannels &picked)
{
    struct Entry {
        std::string channel;
        QDateTime start, stop;
        QString title;
    };
    std::vector<Entry> all = {
        {picked.archivedGuide, todayAt(16, 0), todayAt(17, 30), "Ended three hours ago"},
        {picked.archivedGuide, todayAt(17, 30), todayAt(18, 30), "Ended two hours ago"},
        {picked.archivedGuide, todayAt(18, 30), todayAt(20, 0), "Early show"},
        {picked.archivedGuide, todayAt(20, 0), todayAt(21, 0), "Evening film"},
        {picked.archivedGuide, todayAt(21, 0), todayAt(22, 0), "News"},
        {picked.archivedGuide, todayAt(20, 29, 1), todayAt(21, 0, 1), "Just inside the day"},
        {picked.archivedGuide, todayAt(20, 30, 1), todayAt(21, 0, 1), "A day ahead"},
        {picked.plainGuide, todayAt(17, 30), todayAt(18, 30), "Past without archive"},
    };
    for (qint64 i = 0; i < 60; ++i)
        all.push_back({picked.plainGuide, todayAt(20, 0).addSecs(i * 1200), todayAt(20, 20).addSecs(i * 1200),
                       QStringLiteral("Short %1").arg(i)});
    const auto stamp = [](const QDateTime &time) {
        return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n");
    for (const std::string &id : {picked.archivedGuide, picked.plainGuide})
        xml += QStringLiteral("<channel id=\"%1\"><display-name>%1</display-name></channel>\n")
                   .arg(QString::fromStdString(id));
    for (const Entry &entry : all)
        xml += QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3\"><title>%4</title>"
                              "<desc>About %4.</desc></programme>\n")
                   .arg(stamp(entry.start), stamp(entry.stop), QString::fromStdString(entry.channel), entry.title);
    xml += QStringLiteral("</tv>\n");
    return xml.toStdString();
}

} // namespace brintle::test
