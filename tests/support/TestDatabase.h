#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

struct sqlite3;

namespace testsupport {

struct NoteRow {
    qint64 catId = 0;
    QString title;
    QString body;
    QDateTime dateId = QDateTime(QDate(2008, 3, 1), QTime(12, 0));
    qint64 top = 0, left = 0, height = 2000, width = 2000;
};

// A database file Vedivad.mdb, made as vedivad-mkdb makes it, in a fresh temporary
// directory; rows are added and read back with plain sqlite3 calls, beside the engine.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    QString dir() const;
    QString path() const; // <dir>/Vedivad.mdb
    // The connection string the program builds for this directory.
    QString connectionString() const;

    qint64 addCategory(const QString& name);
    qint64 addNote(const NoteRow& note);

    void exec(const QString& sql);
    QVariant scalar(const QString& sql) const;
    QVector<QVector<QVariant>> rows(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
};

} // namespace testsupport
