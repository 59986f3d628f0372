#include "app/Log.h"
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
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace modVedivad {

namespace {

const QString RecoveredCategory = "Recovered";

QString RecoveryPath()
{
    return BesideDatabase(".recovery");
}

// The database file that kept text belongs to, as the file system names it.
QString ThisDatabase()
{
    return QFileInfo(BesideDatabase("")).canonicalFilePath();
}

QString DateText(const QDateTime& date)
{
    return date.toString(Qt::ISODate);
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

// A recovery file that cannot be read is never written over: what it holds may be all that is
// left of a note. It goes to the first free name of its own; false when none could be taken.
bool SetAsideUnreadable()
{
    const QString aside = BesideDatabase(".recovery.unreadable");
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? aside : aside + "." + QString::number(number);
        if (data::RenameWithoutReplacing(RecoveryPath(), name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// What the recovery file holds, without the Add dialog's note (the one written last is the
// dialog's now); nothing when the file can be neither read nor set aside.
std::optional<QJsonArray> KeptNotesBesidesAddDialog()
{
    std::optional<QJsonArray> notes = KeptNotes();
    if (!notes)
        notes = SetAsideUnreadable() ? std::optional(QJsonArray()) : std::nullopt;
    if (!notes)
        return std::nullopt;
    QJsonArray others;
    for (const QJsonValue& note : *notes) {
        if (!note.toObject().value("AddDialog").toBool())
            others.append(note);
    }
    return others;
}

void WriteKeptNotes(const QJsonArray& notes)
{
    data::WriteWholeFile(RecoveryPath(), QJsonDocument(QJsonObject{{"notes", notes}}).toJson());
}

// A note window's text, with what tells its note from any other: the database file, and the
// row's UniqueID, title and creation stamp.
QJsonObject KeptNote(frmJotlet& window)
{
    QJsonObject note{
        {"Database", ThisDatabase()},
        {"UniqueID", window.Tag().toInt()},
        {"Title", window.Caption()},
        {"DateID", DateText(window.DateID)},
        {"WindowTop", double(window.Top())},
        {"WindowLeft", double(window.Left())},
        {"WindowHeight", double(window.Height())},
        {"WindowWidth", double(window.Width())},
    };
    // A body the user did not change is safe in its row.
    if (window.BodyToSave() != window.StoredBody)
        note.insert("Body", forms::Trim(window.BodyToSave()));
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
        {"AddDialog", true},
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

// Whether the kept note is a row of this database: the same file, and a row of its UniqueID
// with its title and creation stamp (a restored backup or a copied file holds other notes
// under the same numbers). The recordset stands on that row when it is.
bool FindKeptNote(data::DataControl& adoControl, const QJsonObject& note)
{
    if (note.value("Database").toString() != ThisDatabase() || !note.contains("UniqueID"))
        return false;
    data::Recordset& recordset = adoControl.recordset();
    adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = "
                               + QString::number(note.value("UniqueID").toInt()));
    adoControl.Refresh();
    return !recordset.Eof() && recordset.Field("Title").toString() == note.value("Title").toString()
        && DateText(recordset.Field("DateID").toDateTime()) == note.value("DateID").toString();
}

// Puts one kept note back: into its own row, or, where that note is not in this database,
// into a new note of the category "Recovered". Returns the line that tells the user where its
// text went; none for a place and size alone.
QString RestoreNote(data::DataControl& adoControl, const QJsonObject& note)
{
    data::Recordset& recordset = adoControl.recordset();
    const QString title = note.value("Title").toString();
    const bool typed = note.contains("Body");
    QString where = "back in its note";
    if (!FindKeptNote(adoControl, note)) {
        if (!typed)
            return QString(); // only a place and size, of a note that is not here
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

bool KeepUnsavedNotes(const std::vector<frmJotlet*>& windows, const std::optional<UnsentJotlet>& unsent)
{
    if (windows.empty() && !unsent)
        return true;
    QJsonArray added;
    for (frmJotlet* window : windows)
        added.append(KeptNote(*window));
    if (unsent)
        added.append(KeptNote(*unsent));
    // The room kept at start is for this file, when the disk is full.
    QFile::remove(BesideDatabase(".reserve"));
    try {
        std::optional<QJsonArray> notes = KeptNotesBesidesAddDialog();
        if (!notes)
            throw data::DataError(("\"" + RecoveryPath() + "\" can be neither read nor set aside").toStdString());
        for (const QJsonValue& note : std::as_const(added))
            notes->append(note);
        WriteKeptNotes(*notes);
        qCWarning(lcApp).noquote() << "Kept" << added.size() << "notes that could not be saved in" << RecoveryPath();
        return true;
    } catch (const data::DataError& error) {
        // Nothing is kept: the terminal or the session's log is the last place left for the text,
        // whatever logging rules say.
        std::fprintf(stderr, "Vedivad could NOT keep the text of the notes it could not save (%s). The text was:\n%s\n",
                     error.what(), QJsonDocument(added).toJson().constData());
        return false;
    }
}

void KeepAddDialogNote(const std::optional<UnsentJotlet>& unsent)
{
    std::optional<QJsonArray> notes = KeptNotesBesidesAddDialog();
    if (!notes)
        return;
    if (unsent)
        notes->append(KeptNote(*unsent));
    if (notes->isEmpty())
        QFile::remove(RecoveryPath());
    else
        forms::ResumeNext("keeping the Add dialog's text in the recovery file", [&] { WriteKeptNotes(*notes); });
}

void RestoreKeptNotes()
{
    if (!QFile::exists(RecoveryPath()))
        return;
    const QString kept = "Vedivad keeps the text in \"" + RecoveryPath() + "\" and tries again at its next start.";
    const std::optional<QJsonArray> notes = KeptNotes();
    if (!notes) {
        qCWarning(lcApp).noquote() << "The recovery file" << RecoveryPath() << "cannot be read";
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
        qCWarning(lcApp).noquote() << "The text kept in" << RecoveryPath() << "cannot be stored now:" << error.what();
        forms::ResumeNext("undoing the kept text stored in part", [&] { adoControl.RollbackTrans(); });
        forms::MsgBox("The text of notes that could not be saved when Vedivad last ended cannot be stored now: "
                          + QString::fromUtf8(error.what()) + "\n\n" + kept,
                      forms::vbCritical + forms::vbOKOnly);
        return;
    }
    QFile::remove(RecoveryPath());
    qCInfo(lcApp).noquote() << "Stored the text kept in" << RecoveryPath() << ":" << restored.join("; ");
    if (!restored.isEmpty())
        forms::MsgBox(
            "When Vedivad last ended, it could not save the text of these notes and kept it. It is stored now:\n\n"
                + restored.join("\n"),
            forms::vbOKOnly);
}

} // namespace modVedivad
