#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

// The Add dialog: a title, a category and a body for a new note. NewJotlet fills the
// category lists, shows it modally and reads the fields after the pictures have hidden it.
class frmAdd : public forms::Form {
public:
    frmAdd();

    forms::Label labTitle{*this};
    forms::Label labCategory{*this};
    forms::Label labBody{*this};
    forms::TextBox txtTitle{*this, false, 255};
    forms::ComboBox cmbCategory{*this, 255}; // the field holds 255 characters
    forms::TextBox txtBody{*this, true, 30000};
    forms::ListBox lstCategory{*this};
    forms::Image imgOK{*this};
    forms::Image imgCancel{*this};
    forms::Timer tmrKeep{*this}; // keeps what is typed against a crash, every 1.5 seconds

private:
    void tmrKeep_Timer();
    void imgOK_Click();
    void imgCancel_Click();
};
