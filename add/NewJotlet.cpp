#include "platform/forms/Strings.h"
#include "add/frmAdd.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"

#include <QDateTime>
#include <memory>

namespace modVedivad {

namespace {

// Category names are compared trimmed and in upper case, on both sides.
QString MatchKey(const QString& name)
{
    return forms::Trim(name).toUpper();
}

} // namespace

void NewJotlet()
{
    data::DataControl& adoControl = frmVedivad::instance().adoControl;
    data::Recordset& rs = adoControl.recordset();

    DataBusy = true;

    auto dialog = std::make_shared<frmAdd>();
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

    if (DialogResult == 1) {
        const QString categoryText = dialog->cmbCategory.Text();
        const QString categoryKey = MatchKey(categoryText);

        // A new category and its first note are stored together or not at all.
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
            adoControl.setRecordSource("SELECT * FROM [tblCat]");
            adoControl.Refresh();
            int32_t categoryID = 0;
            while (!rs.Eof()) {
                if (MatchKey(rs.Field("Name").toString()) == categoryKey) {
                    categoryID = rs.Field("UniqueID").toInt();
                    break;
                }
                rs.MoveNext();
            }

            adoControl.setRecordSource("SELECT * FROM [tblVedivad]");
            adoControl.Refresh();
            rs.AddNew();
            const int picked = dialog->cmbCategory.ListIndex();
            if (!newCategory && picked >= 0)
                rs.setField("CatID", dialog->lstCategory.List(picked).toInt());
            else
                rs.setField("CatID", categoryID);
            rs.setField("DateID", QDateTime::currentDateTime());
            rs.setField("Title", dialog->txtTitle.Text());
            rs.setField("Body", dialog->txtBody.Text());
            rs.setField("WindowTop", 0);
            rs.setField("WindowLeft", 0);
            rs.setField("WindowHeight", 2000);
            rs.setField("WindowWidth", 2000);
            rs.Update();
        } catch (...) {
            adoControl.RollbackTrans();
            throw;
        }
        adoControl.CommitTrans();

        ClearCategoryMenu();
        LoadCategoryMenu();
    }

    DataBusy = false;
    dialog->Unload();
}

} // namespace modVedivad
