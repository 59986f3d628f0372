#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/DataError.h"
#include "data/Files.h"
#include "notes/frmJotlet.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Strings.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace modVedivad {

namespace {

const QString RecoveredCategory = "Recovered";

QString RecoveryPath()
{
    return BesideDatabase(".recovery");
}

// The notes the recovery file holds: none when there is no file, nothing when it cannot be read.
std::optional<QJsonArray> KeptNotes()
{
    QFile file(RecoveryPath());
    if (!file.exists())
        return QJsonArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || !document.object().value("notes").isArray())
        return std::nullopt;
    return document.object().value("notes").toArray();
}

QJsonObject KeptNote(frmJotlet& window)
{
    QJsonObject note{
        {"UniqueID", window.Tag().toInt()},
        {"Title", window.Caption()},
        {"WindowTop", double(window.Top())},
        {"WindowLeft", double(window.Left())},
        {"WindowHeight", double(window.Height())},
        {"WindowWidth", double(window.Width())},
    };
    // A body the user did not change is safe in its row.
    if (window.txtBody.Text() != window.StoredBody)
        note.insert("Body", forms::Trim(window.txtBody.Text()));
    return note;
}

// A note typed into the Add dialog and never sent: a new note, with no row of its own yet.
QJsonObject KeptNote(const UnsentJotlet& unsent)
{
    const QString title = forms::Trim(unsent.title).isEmpty() ? QString("Untitled") : unsent.title;
    QString body = unsent.body;
    if (!forms::Trim(unsent.category).isEmpty())
        body = "Category: " + unsent.category + "\n\n" + body;
    return QJsonObject{
        {"Title", title},
        {"Body", body},
        {"WindowTop", double(NewJotletTop)},
        {"WindowLeft", double(NewJotletLeft)},
        {"WindowHeight", double(NewJotletHeight)},
        {"WindowWidth", double(NewJotletWidth)},
    };
}

int32_t RecoveredCategoryID(data::DataControl& adoControl)
{
    data::Recordset& recordset = adoControl.recordset();
    adoControl.setRecordSource("SELECT * FROM [tblCat]");
    adoControl.Refresh();
    while (!recordset.Eof()) {
        if (recordset.Field("Name").toString() == RecoveredCategory)
            return recordset.Field("UniqueID").toInt();
        recordset.MoveNext();
    }
    recordset.AddNew();
    recordset.setField("Name", RecoveredCategory);
    recordset.Update();
    return recordset.Field("UniqueID").toInt();
}

// Puts one kept note back: into its row, or, where its note is gone, into a new note of the
// category "Recovered". Returns the line that tells the user where its text went; none for
// a place and size alone.
QString RestoreNote(data::DataControl& adoControl, const QJsonObject& note)
{
    data::Recordset& recordset = adoControl.recordset();
    const QString title = note.value("Title").toString();
    const bool typed = note.contains("Body");
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(note.value("UniqueID").toInt()));
    adoControl.Refresh();
    QString where = "back in its note";
    if (recordset.Eof()) {
        if (!typed)
            return QString();   // only a place and size, of a note that is gone
        const int32_t category = RecoveredCategoryID(adoControl);
        adoControl.setRecordSource("SELECT * FROM [tblVedivad]");
        adoControl.Refresh();
        recordset.AddNew();
        recordset.setField("CatID", category);
        recordset.setField("DateID", QDateTime::currentDateTime());
        recordset.setField("Title", title);
        where = "in a new note of the category \"" + RecoveredCategory + "\"";
    }
    if (typed)
        recordset.setField("Body", note.value("Body").toString());
    for (const char* field : {"WindowTop", "WindowLeft", "WindowHeight", "WindowWidth"})
        recordset.setField(field, note.value(field).toDouble());
    recordset.Update();
    return typed ? "\"" + title + "\": " + where : QString();
}

} // namespace

void KeepUnsavedNotes(const std::vector<frmJotlet*>& windows, const std::optional<UnsentJotlet>& unsent)
{
    if (windows.empty() && !unsent)
        return;
    std::optional<QJsonArray> notes = KeptNotes();
    if (!notes) {
        // Never written over: what it holds may be all that is left of a note.
        QFile::rename(RecoveryPath(), BesideDatabase(".recovery.unreadable"));
        notes = QJsonArray();
    }
    for (frmJotlet* window : windows)
        notes->append(KeptNote(*window));
    if (unsent)
        notes->append(KeptNote(*unsent));
    const QByteArray text = QJsonDocument(QJsonObject{{"notes", *notes}}).toJson();
    // The room kept at start is for this file, when the disk is full.
    QFile::remove(BesideDatabase(".reserve"));
    try {
        data::WriteWholeFile(RecoveryPath(), text);
    } catch (const data::DataError& error) {
        // The last place left for the text: the terminal or the session's log.
        std::fprintf(stderr, "Vedivad could not keep the notes it could not save: %s\n%s\n", error.what(), text.constData());
    }
}

void RestoreKeptNotes()
{
    if (!QFile::exists(RecoveryPath()))
        return;
    const QString kept = "Vedivad keeps the text in \"" + RecoveryPath() + "\" and tries again at its next start.";
    const std::optional<QJsonArray> notes = KeptNotes();
    if (!notes) {
        forms::MsgBox("The text of notes that could not be saved when Vedivad last ended cannot be read. " + kept,
                      forms::vbCritical + forms::vbOKOnly);
        return;
    }

    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    QStringList restored;
    // All of it is stored, or none: the file goes only once all is in the database.
    adoControl.BeginTrans();
    try {
        for (const QJsonValue& note : *notes) {
            if (const QString line = RestoreNote(adoControl, note.toObject()); !line.isEmpty())
                restored << line;
        }
        adoControl.CommitTrans();
    } catch (const data::DataError& error) {
        forms::ResumeNext([&] { adoControl.RollbackTrans(); });
        forms::MsgBox("The text of notes that could not be saved when Vedivad last ended cannot be stored now: "
                          + QString::fromUtf8(error.what()) + "\n\n" + kept,
                      forms::vbCritical + forms::vbOKOnly);
        return;
    }
    QFile::remove(RecoveryPath());
    if (!restored.isEmpty())
        forms::MsgBox("When Vedivad last ended, it could not save the text of these notes and kept it. It is stored now:\n\n"
                          + restored.join("\n"),
                      forms::vbOKOnly);
}

} // namespace modVedivad
