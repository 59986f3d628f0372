/*
 * Keeps dated copies of the database in a folder "backups" beside the program and thins them out.
 * BackUpAtStart starts a background copy for today unless today's file exists or a copy is already
 * running. BackUpAtExit first waits for that copy, then copies in the foreground when the newest
 * copy is more than a day old. Each finished copy goes through finished: after a success it
 * removes the days BackupsToRemove picks, and a failure is reported at most once per run. The
 * file-scope running, reported and backupClock hold the shared state; ForgetBackups clears the
 * first two.
 */
#include "app/Backups.h"

#include "app/Log.h"
#include "app/modVedivad.h"
#include "data/Backup.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace modVedivad {

namespace {

constexpr qsizetype DailyCopies = 7;
constexpr qsizetype WeeklyCopies = 4;
// BackUpAtExit compares against this with <=, so a copy exactly 24 hours old still counts as
// fresh.
constexpr qint64 SecondsPerDay = 24 * 60 * 60;

std::function<QDateTime()> backupClock;
std::unique_ptr<data::BackgroundBackup> running;
bool reported = false;

QDateTime now()
{
    // An empty std::function means the system clock.
    return backupClock ? backupClock() : QDateTime::currentDateTime();
}

QString folder()
{
    return forms::App::Path() + QStringLiteral("/backups");
}

QString copyOf(QDate day)
{
    return folder() + QStringLiteral("/Vedivad-") + day.toString(Qt::ISODate) + QStringLiteral(".mdb");
}

QList<QDate> copyDays()
{
    QList<QDate> days;
    // "Vedivad-" is 8 characters, so mid(8, 10) takes the YYYY-MM-DD part; a name whose digits
    // make no real date is skipped.
    const QStringList names = QDir(folder()).entryList({QStringLiteral("Vedivad-\?\?\?\?-\?\?-\?\?.mdb")}, QDir::Files);
    for (const QString& name : names) {
        const QDate day = QDate::fromString(name.mid(8, 10), Qt::ISODate);
        if (day.isValid())
            days.append(day);
    }
    return days;
}

// One box for the whole run: a backup that fails today fails the same way at Exit.
void report(const QString& error)
{
    // An empty text means success; once one box has been shown, later failures in this run only go
    // to the log.
    if (error.isEmpty() || reported)
        return;
    reported = true;
    forms::MsgBox(
        QStringLiteral("Vedivad could not back up your notes today: %1\n\nYour notes themselves are as they were. "
                       "The next backup is tried at the next start.")
            .arg(error),
        forms::vbOKOnly | forms::vbExclamation, forms::App::Title());
}

void rotate()
{
    for (const QDate& day : BackupsToRemove(copyDays()))
        QFile::remove(copyOf(day));
}

// The folder, readable by its owner only; one that is there is left as it is.
void makeFolder()
{
    QDir().mkdir(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void finished(const QString& error)
{
    if (error.isEmpty()) {
        qCInfo(lcApp).noquote() << "Backed up the notes into" << folder();
        rotate();
    } else {
        qCWarning(lcApp).noquote() << "Could not back up the notes:" << error;
    }
    report(error);
}

} // namespace

void BackUpAtStart()
{
    const QString copy = copyOf(now().date());
    // A running copy or an existing file for today returns at once, so repeated calls in one day
    // start at most one copy.
    if (running || QFileInfo::exists(copy))
        return;
    makeFolder();
    running = std::make_unique<data::BackgroundBackup>(
        BesideDatabase(QString()), copy, [](const QString& error) { forms::guard([&] { finished(error); }); });
}

void WaitForBackup()
{
    if (!running)
        return;
    running->wait();
    // Clearing running after the wait lets a later call start a new copy.
    running.reset();
}

void BackUpAtExit()
{
    WaitForBackup();
    const QDateTime at = now();
    const QList<QDate> days = copyDays();
    if (!days.isEmpty()) {
        // The newest copy is chosen by the date in its name and then judged by its file's
        // modification time: one written 20 hours before Exit skips the copy, and one written 30
        // hours before makes today's.
        const QDateTime newest = QFileInfo(copyOf(*std::max_element(days.begin(), days.end()))).lastModified();
        if (newest.secsTo(at) <= SecondsPerDay)
            return;
    }
    makeFolder();
    try {
        data::BackUpDatabase(BesideDatabase(QString()), copyOf(at.date()));
        finished(QString());
    } catch (const std::exception& error) {
        // Any std::exception becomes the error text, so a failed copy at Exit is logged and
        // reported and the exit goes on.
        finished(QString::fromStdString(error.what()));
    }
}

void ForgetBackups()
{
    running.reset();
    // With reported cleared, the next failure shows its box again.
    reported = false;
}

QList<QDate> BackupsToRemove(QList<QDate> days)
{
    // The days are sorted newest first and duplicates are dropped, so index i is the (i+1)th
    // newest distinct day.
    std::sort(days.begin(), days.end(), std::greater<>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QList<QDate> removed;
    qsizetype weeks = 0;
    QDate lastWeekKept; // the Monday of the newest copy's week, as the walk goes back
    for (qsizetype i = 0; i < days.size(); ++i) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so this steps back to the week's
        // Monday; a Sunday moves back 6 days.
        const QDate monday = days[i].addDays(1 - days[i].dayOfWeek());
        const bool newestOfItsWeek = monday != lastWeekKept;
        if (newestOfItsWeek) {
            lastWeekKept = monday;
            ++weeks;
        }
        // Indexes 0 to 6 always stay. An older day stays only when it is the newest of its week
        // and that week is among the 4 newest weeks seen, so at most 11 days are kept. With a copy
        // on each of the last 20 days, most of the older ones go.
        if (i >= DailyCopies && !(newestOfItsWeek && weeks <= WeeklyCopies))
            removed.append(days[i]);
    }
    return removed;
}

void setBackupClock(std::function<QDateTime()> clock)
{
    backupClock = std::move(clock);
}

} // namespace modVedivad
