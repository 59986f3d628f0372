#include "app/modVedivad.h"
#include "platform/forms/MsgBox.h"
#include "search/SearchStatement.h"
#include "search/frmSearch.h"

#include <memory>

namespace modVedivad {

void SearchAll()
{
    // The dialog is made afresh for every search, both date boxes clear.
    const auto frm = std::make_shared<frmSearch>();
    frm->dtpBegin.setCheckBox(true);
    frm->dtpBegin.setValue(QVariant());
    frm->dtpEnd.setCheckBox(true);
    frm->dtpEnd.setValue(QVariant());
    DialogResult = -1;
    CenterForm(*frm);
    frm->Show(forms::vbModal);

    if (DialogResult == 1) {
        SearchStatement Search = BuildSearchStatement(frm->dtpBegin.Value(), frm->dtpEnd.Value(), frm->txtTitle.Text(),
                                                      frm->txtBody.Text());
        // The title group is shown before any window closes.
        if (!Search.TitleGroup.isEmpty())
            forms::MsgBox(Search.TitleGroup, forms::vbOKOnly);
        HideAll();
        ShowSearchResults(Search.Statement);
    }
    frm->Unload();
}

} // namespace modVedivad
