#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

// The about box, shown once at start-up before anything else happens.
class frmLogo : public forms::Form {
public:
    frmLogo();

    forms::Image imgLogo{*this};
    forms::Label labVersion{*this};
    forms::TextBox txtLogo{*this, true};
    forms::CommandButton cmdOK{*this};

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void cmdOK_Click();
};
