/*
 * GoogleTest finds PrintTo by argument-dependent lookup, so these overloads sit in the global
 * namespace beside the Qt types they print.
 */
#pragma once
// Readable GoogleTest messages for Qt values; included into every test.

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

// The separator brings the inner quotes and the ends add the outer ones: a and b print as ["a",
// "b"].
inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[' << value.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << ']';
}

inline void PrintTo(const QVariant &value, std::ostream *os)
{
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, which flushes its output
    // into text before it is read.
    QDebug(&text) << value;
    *os << text.toStdString();
}
