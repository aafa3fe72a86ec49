#pragma once

// The process's list of named SQL connections (QSqlDatabase's), added to and taken from on any
// thread under one lock of this program's own, so that two threads never meet inside Qt's.
//
// Qt guards the list with a read-write lock. When two threads meet there, the lock falls back to
// a mutex that Qt locks in one call and, in the last step of another, unlocks through a tail call
// that returns straight to the caller. ThreadSanitizer, which is told to skip the lock calls Qt
// makes itself, then sees the unlock as made from the caller's code and reports an unlock of a
// mutex it never saw locked. Under this program's lock Qt's never waits, and the order of the
// threads' connections is one ThreadSanitizer sees.

#include <QSqlDatabase>
#include <QString>

namespace corvane {

// Adds an SQLite connection named name (not opened yet).
QSqlDatabase AddSqliteConnection(const QString& name);
// The connection named name, added earlier on this thread.
QSqlDatabase SqlConnectionNamed(const QString& name);
// Takes the connection named name off the list: no copy of it may be left.
void RemoveSqlConnection(const QString& name);

} // namespace corvane
