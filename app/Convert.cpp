/*
 * At start, checks whether the database file beside the program is an Access file and, if it is,
 * asks whether to convert it. Any answer but Yes goes to forms::End before anything changes. Yes
 * runs data::ConvertAccessFile with the vedivad-mkdb program beside the executable, then logs its
 * report and shows it in a box. Any other file returns at once and is left to the opening.
 */
#include "app/Convert.h"

#include "app/Log.h"
#include "app/modVedivad.h"
#include "data/Import.h"
#include "platform/forms/App.h"
#include "platform/forms/MsgBox.h"

namespace modVedivad {

void ConvertAccessDatabase()
{
    const QString path = BesideDatabase(QString());
    if (!data::IsAccessFile(path))
        return;
    const QString question
        = QStringLiteral("\"%1\" is an Access database. Convert it into Vedivad's own format now?\n\n"
                         "Yes: its categories and notes are copied into a new Vedivad.mdb, and the Access file is "
                         "kept, unchanged, as Vedivad.mdb.access.\n"
                         "No: Vedivad ends and changes nothing.");
    if (forms::MsgBox(question.arg(path), forms::vbYesNo | forms::vbQuestion, forms::App::Title()) != forms::vbYes)
        forms::End(0);
    const QString report = data::ConvertAccessFile(forms::App::Path() + QStringLiteral("/vedivad-mkdb"), path);
    qCInfo(lcApp).noquote() << "Converted the Access database" << path << ":" << report;
    forms::MsgBox(
        QStringLiteral(
            "Your Access database was converted: %1\nThe Access file is kept, unchanged, as Vedivad.mdb.access.")
            .arg(report),
        forms::vbOKOnly, forms::App::Title());
}

} // namespace modVedivad
