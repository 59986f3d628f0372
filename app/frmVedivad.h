#pragma once

#include "data/DataControl.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <memory>

// The hidden main form: owner of the tray icon, the popup menu, the two data controls
// and the category lists.
class frmVedivad : public forms::Form {
public:
    frmVedivad();

    // The program's one instance, created at first use (ResetProgramState drops it).
    static frmVedivad& instance();
    static void resetInstance();

    forms::CommandButton cmdNew{*this};
    forms::CommandButton cmdShow{*this};
    forms::CommandButton Command1{*this};
    forms::ListBox lstCategory{*this};
    forms::ComboBox cmbCategory{*this};
    data::DataControl adoControl;
    data::DataControl cntControl;

    forms::Menu mnuMain{"Main menu"};
    forms::MenuArray mnuLevel1{mnuMain};
    forms::Menu mnuVedivad{"&Vedivad"};
    forms::MenuArray mnuLevel2{mnuVedivad};

    void mnuLevel1_Click(int32_t Index);
    void mnuLevel2_Click(int32_t Index);

protected:
    void Form_Load() override;
    void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;
    void Form_Click() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void cmdNew_Click();
    void cmdShow_Click();
    void Command1_Click();
};
