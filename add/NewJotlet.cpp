#include "add/frmAdd.h"
#include "app/Log.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "data/DataError.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Strings.h"

#include <QDateTime>
#include <memory>

namespace modVedivad {

namespace {

// The dialog NewJotlet has open, if any, and what of it was last kept against a crash.
std::weak_ptr<frmAdd> OpenDialog;
std::optional<UnsentJotlet> KeptTyping;

// Category names are compared trimmed and in upper case, on both sides.
QString MatchKey(const QString& name)
{
    return forms::Trim(name).toUpper();
}

// Stores the dialog's note, and its category where the name matches none, together or not
// at all. A value the database refuses (one too long for its field, a full disk, a lock
// held too long) is reported; false then, and nothing is stored.
bool StoreNewJotlet(frmAdd& dialog)
{
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    data::Recordset& rs = adoControl.recordset();
    const QString categoryText = dialog.cmbCategory.Text();
    const QString categoryKey = MatchKey(categoryText);

    adoControl.BeginTrans();
    try {
        adoControl.setRecordSource("SELECT * FROM [tblCat]");
        adoControl.Refresh();
        bool newCategory = true;
        while (!rs.Eof()) {
            if (MatchKey(rs.Field("Name").toString()) == categoryKey) {
                newCategory = false;
                break;
            }
            rs.MoveNext();
        }

        if (newCategory) {
            rs.AddNew();
            rs.setField("Name", categoryText);
            rs.Update();
        }
        // The category picked from the list, if tblCat still holds it (another program may
        // have deleted it since the dialog opened); else the one its name matches.
        const int picked = dialog.cmbCategory.ListIndex();
        const QString pickedID = !newCategory && picked >= 0 ? dialog.lstCategory.List(picked) : QString();
        adoControl.setRecordSource("SELECT * FROM [tblCat]");
        adoControl.Refresh();
        int32_t categoryID = 0;
        bool pickedHeld = false;
        while (!rs.Eof()) {
            if (categoryID == 0 && MatchKey(rs.Field("Name").toString()) == categoryKey)
                categoryID = rs.Field("UniqueID").toInt();
            pickedHeld = pickedHeld || rs.Field("UniqueID").toString() == pickedID;
            rs.MoveNext();
        }
        if (pickedHeld)
            categoryID = pickedID.toInt();
        // The transaction holds the file: a category found here is there at the commit.
        if (categoryID == 0)
            data::refuse("The category \"" + categoryText
                         + "\" could not be found in the database after it was stored.");

        adoControl.setRecordSource("SELECT * FROM [tblVedivad]");
        adoControl.Refresh();
        rs.AddNew();
        rs.setField("CatID", categoryID);
        rs.setField("DateID", QDateTime::currentDateTime());
        rs.setField("Title", dialog.txtTitle.Text());
        rs.setField("Body", dialog.txtBody.Text());
        rs.setField("WindowTop", NewJotletTop);
        rs.setField("WindowLeft", NewJotletLeft);
        rs.setField("WindowHeight", NewJotletHeight);
        rs.setField("WindowWidth", NewJotletWidth);
        rs.Update();
        adoControl.CommitTrans();
    } catch (const data::FileReplaced& error) {
        EndOnReplacedDatabase(QString::fromUtf8(error.what()));
    } catch (const data::DataError& error) {
        qCWarning(lcApp).noquote() << "A new note was not stored:" << error.what();
        forms::ResumeNext("undoing a note that could not be stored", [&] { adoControl.RollbackTrans(); });
        forms::MsgBox(QString::fromUtf8(error.what())
                          + "\n\nThe note was not stored. The Add dialog shows it again: "
                            "change it and press OK, or press Cancel.",
                      forms::vbCritical + forms::vbOKOnly);
        return false;
    }
    return true;
}

} // namespace

void NewJotlet()
{
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    data::Recordset& rs = adoControl.recordset();

    SavePendingJotlets();
    DataBusy = true;

    auto dialog = std::make_shared<frmAdd>();
    OpenDialog = dialog;
    adoControl.setRecordSource("SELECT * FROM [tblCat]");
    adoControl.Refresh();
    while (!rs.Eof()) {
        dialog->lstCategory.AddItem(rs.Field("UniqueID").toString());
        dialog->cmbCategory.AddItem(rs.Field("Name").toString());
        rs.MoveNext();
    }
    dialog->cmbCategory.setListIndex(-1);

    DialogResult = -1;
    CenterForm(*dialog);
    dialog->Show(forms::vbModal);

    // A note the database refused is not lost: the dialog comes back with it.
    bool stored = false;
    while (DialogResult == 1 && !(stored = StoreNewJotlet(*dialog))) {
        DialogResult = -1;
        dialog->Show(forms::vbModal);
    }
    if (stored) {
        ClearCategoryMenu();
        LoadCategoryMenu();
    }

    DataBusy = false;
    dialog->Unload();
    OpenDialog.reset();
    // Stored or given up: nothing of the dialog is left to keep.
    if (KeptTyping) {
        KeptTyping.reset();
        KeepAddDialogNote(std::nullopt);
    }
}

void KeepTypedNote()
{
    const std::optional<UnsentJotlet> typed = TypedInAddDialog();
    if (typed == KeptTyping)
        return;
    KeptTyping = typed;
    KeepAddDialogNote(typed);
}

std::optional<UnsentJotlet> TypedInAddDialog()
{
    const std::shared_ptr<frmAdd> dialog = OpenDialog.lock();
    if (!dialog || (forms::Trim(dialog->txtTitle.Text()).isEmpty() && forms::Trim(dialog->txtBody.Text()).isEmpty()))
        return std::nullopt;
    return UnsentJotlet{dialog->txtTitle.Text(), dialog->cmbCategory.Text(), dialog->txtBody.Text()};
}

} // namespace modVedivad
