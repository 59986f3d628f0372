#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <functional>

// Daily copies of the database, in the folder "backups" beside it: Vedivad-YYYY-MM-DD.mdb.
namespace modVedivad {

// At start, once the icon is there: today's copy, written in the background, when there is
// none yet. A failure is reported in a box and ends nothing.
void BackUpAtStart();
// At Exit, once the database is closed: waits for a copy still being written, then writes
// today's when the newest copy is more than a day old. A failure ends nothing either.
void BackUpAtExit();
// Waits for a copy under way and hands on its outcome: the old copies go, or the box.
void WaitForBackup();
// Lets go of a copy under way (waiting for it) and of what this run has reported.
void ForgetBackups();

// Of the days that have a copy, those whose copy goes: every copy but the 7 newest and the
// newest of each of the 4 newest calendar weeks (Monday to Sunday) that have one.
QList<QDate> BackupsToRemove(QList<QDate> days);

// The clock the backups go by: the system's, unless a test sets its own (empty: the system's).
void setBackupClock(std::function<QDateTime()> clock);

} // namespace modVedivad
