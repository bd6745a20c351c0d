#pragma once

#include <ostream>

#include <QByteArray>
#include <QString>

// Failure messages show texts as text instead of raw object bytes.
static inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

static inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toHex(' ').toStdString() << '"';
}
