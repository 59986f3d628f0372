/*
 * Exports every category and note to plain files plus a JSON index, and builds names that file
 * systems accept. ExportNotes opens its own DataControl on ConnectionString and reads tblCat first
 * to map each UniqueID to a folder name. It then walks tblVedivad, writing one text file per note
 * into its category's folder and collecting the note's fields for Vedivad.json, which is written
 * last. SafeFileName does all the naming, and ExportCommand wraps ExportNotes for the command
 * line, turning any exception into exit status 1.
 */
#include "app/Export.h"

#include "app/modVedivad.h"
#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/Files.h"
#include "platform/forms/App.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace modVedivad {

namespace {

const QString JsonName = QStringLiteral("Vedivad.json");
// This is the folder for notes whose CatID matches no row read from tblCat.
const QString NoCategory = QStringLiteral("Without category");
// These are the fields copied from each row of tblVedivad into its JSON object.
const QStringList NoteFields
    = {"UniqueID", "CatID", "DateID", "Title", "Body", "WindowTop", "WindowLeft", "WindowHeight", "WindowWidth"};

bool isDeviceName(QStringView name)
{
    // The list is built once: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, compared without
    // regard to case.
    static const QStringList devices = [] {
        QStringList names = {"CON", "PRN", "AUX", "NUL"};
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
    return devices.contains(name.toString(), Qt::CaseInsensitive);
}

QJsonValue jsonOf(const QVariant& value)
{
    // Dates become ISO 8601 text; every other value goes through QJsonValue::fromVariant.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODate);
    return QJsonValue::fromVariant(value);
}

// A line of its own: the title, whatever line breaks it holds.
QString oneLine(QString text)
{
    // CR LF is replaced first, so it becomes one space and not two.
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
}

QString makeFolder(const QString& path)
{
    // When the folder cannot be made, data::refuse throws and the export stops there.
    if (!QDir(path).exists() && !QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        data::refuse(QStringLiteral("Could not make the folder \"%1\".").arg(path));
    return path;
}

} // namespace

QString SafeFileName(const QString& name, const QString& suffix)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QList<char32_t> characters;
    for (const char32_t c : name.toUcs4()) {
        // Control characters are C0 (below 0x20), DEL and the C1 range 0x80 to 0x9F.
        const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
        // The forbidden characters are all ASCII, so only code points below 0x80 are looked up.
        characters.append(control || (c < 0x80 && forbidden.contains(QChar(c))) ? U'_' : c);
    }
    const auto text = [&] { return QString::fromUcs4(characters.constData(), characters.size()); };
    // Strips trailing spaces and dots and any leading spaces; a leading dot is replaced by "_"
    // just below, not stripped.
    const auto tidy = [&] {
        while (!characters.isEmpty() && (characters.last() == U' ' || characters.last() == U'.'))
            characters.removeLast();
        while (!characters.isEmpty() && characters.first() == U' ')
            characters.removeFirst();
    };
    tidy();
    if (!characters.isEmpty() && characters.first() == U'.')
        characters.first() = U'_';
    // The loop cuts one code point at a time and tidies again, so a cut never splits a character
    // or leaves a trailing dot or space, and the suffix is counted but never cut. For example, 300
    // ASCII letters with the 9-byte suffix " (12).txt" keep 246 letters.
    while (!characters.isEmpty() && (text() + suffix).toUtf8().size() > MaxNameBytes) {
        characters.removeLast();
        tidy();
    }
    QString stem = characters.isEmpty() ? QStringLiteral("_") : text();
    // Windows takes the part before the first dot, trailing spaces left out, for a device.
    const QString whole = stem + suffix;
    const qsizetype dot = whole.indexOf(u'.');
    // Example: the name "nul.txt" with no suffix has the base "nul", a device, so the "_" goes in
    // after it and gives "nul_.txt"; "aux" gives "aux_".
    const QStringView base = QStringView(whole).left(dot < 0 ? whole.size() : dot).trimmed();
    if (isDeviceName(base))
        stem.insert(std::min(stem.size(), base.size()), u'_');
    return stem + suffix;
}

void ExportNotes(const QString& folder)
{
    data::DataControl control;
    control.setConnectionString(ConnectionString());
    data::Recordset& rows = control.recordset();
    // mkpath makes any missing parents; makeFolder then throws if the folder is still not there.
    QDir().mkpath(folder);
    makeFolder(folder);

    QJsonArray categories;
    QHash<qint64, QString> folders; // by the category's UniqueID
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    for (; !rows.Eof(); rows.MoveNext()) {
        const QVariant id = rows.Field("UniqueID");
        const QVariant name = rows.Field("Name");
        categories.append(QJsonObject{{"UniqueID", jsonOf(id)}, {"Name", jsonOf(name)}});
        QString safe = SafeFileName(name.toString());
        // A category whose cleaned name equals Vedivad.json in any case would clash with the index
        // file, so its folder gets a trailing "_".
        if (safe.compare(JsonName, Qt::CaseInsensitive) == 0)
            safe += u'_';
        // Two categories with the same cleaned name share a folder; their notes' files stay apart
        // through the UniqueID in each file name.
        folders.insert(id.toLongLong(), safe);
    }

    QJsonArray notes;
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    for (; !rows.Eof(); rows.MoveNext()) {
        QJsonObject note;
        for (const QString& field : NoteFields)
            note.insert(field, jsonOf(rows.Field(field)));
        const QString title = rows.Field("Title").toString();
        const QString category = folders.value(rows.Field("CatID").toLongLong(), NoCategory);
        const QString file = category + u'/'
            + SafeFileName(oneLine(title), QStringLiteral(" (%1).txt").arg(rows.Field("UniqueID").toLongLong()));
        makeFolder(folder + u'/' + category);
        QString text = oneLine(title) + QStringLiteral("\n\n") + rows.Field("Body").toString();
        // A final newline is added only when the body lacks one.
        if (!text.endsWith(u'\n'))
            text += u'\n';
        data::WriteWholeFile(folder + u'/' + file, text.toUtf8());
        // The path stored in the JSON is relative to the export folder.
        note.insert("File", file);
        notes.append(note);
    }
    const QJsonObject all{{"categories", categories}, {"notes", notes}};
    data::WriteWholeFile(folder + u'/' + JsonName, QJsonDocument(all).toJson());
}

int ExportCommand(const QString& folder)
{
    try {
        ExportNotes(folder);
    } catch (const std::exception& error) {
        // Any std::exception gives status 1, with its message on standard error; no output is
        // written to standard output.
        std::fprintf(stderr, "Vedivad: the notes could not be exported: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace modVedivad
