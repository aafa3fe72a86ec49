#pragma once

// GoogleTest shows a QByteArray as hex bytes ("c0 00 41 c0") in failure messages.

#include <QByteArray>

#include <ostream>

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toHex(' ').toStdString() << '"';
}
