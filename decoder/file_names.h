#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace corvane {

// File names are bytes. A name from the command line, a file dialog or the settings may hold
// bytes that are not UTF-8 (a log named on an older station, a folder copied from another
// system). Qt would turn each of them into U+FFFD and so name a file that does not exist; these
// functions keep them instead: every byte that is not part of valid UTF-8 is held in the QString
// as the lone surrogate U+DC80 + (byte - 0x80), which no valid text contains, and is turned back
// into that byte wherever the path reaches the file system. Use PathFromNative on every path
// that comes from outside as bytes (argv, a file dialog's native name, stored settings),
// NativePath wherever a path goes to the system, and ShownPath in every message.

// The path of the bytes native, losslessly.
QString PathFromNative(QByteArrayView native);
// The bytes of path for the file system: UTF-8, and each kept byte as it was. NativePath of
// PathFromNative(b) is b for any bytes b.
QByteArray NativePath(const QString& path);
// path for a message: each kept byte shown as U+FFFD.
QString ShownPath(const QString& path);
// Whether path holds bytes that are not UTF-8, which only NativePath spells: Qt's own file
// classes would name another file.
bool HasKeptBytes(const QString& path);
// A shown path as one word of a shell command, quoted where it must be: for messages that say
// what to type.
QString ShellWord(const QString& path);

} // namespace corvane
