#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

// The Search dialog: words of the title, words of the body and a date range. SearchAll
// prepares the pickers, shows it modally and reads the fields after the pictures have
// hidden it.
class frmSearch : public forms::Form {
public:
    frmSearch();

    forms::Label labTitle{*this};
    forms::TextBox txtTitle{*this, false, 255};
    forms::Label labBody{*this};
    forms::TextBox txtBody{*this, false, 30000};
    forms::Label Label1{*this};
    forms::DTPicker dtpBegin{*this};
    forms::DTPicker dtpEnd{*this};
    forms::Image imgOK{*this};
    forms::Image imgCancel{*this};

private:
    void imgOK_Click();
    void imgCancel_Click();
};
