#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QDateTime>

// A note window: the note's title in the title bar, its body in a text box that fills the
// window. It stays on top, keeps a minimum size and writes itself back to its row, which
// it finds again by its Tag (the row's UniqueID as text).
class frmJotlet : public forms::Form {
public:
    frmJotlet();

    forms::TextBox txtBody{*this, true};
    forms::Timer tmrSave{*this}; // saves what is typed, at most 2 seconds after the first key

    // The row's creation stamp, read by the opening: with the Tag and the caption, it tells
    // this note from another that has its UniqueID in another database file.
    QDateTime DateID;
    // The body as the row holds it: set by the opening and by each save that wrote it. A
    // body the user has not changed is never written back.
    QString StoredBody;
    // The last text the box held that was not empty. An emptied box is the deletion
    // question's to settle: until the user answers Yes, the note keeps this text.
    QString LastText;
    // Why the last save failed; empty once a save has succeeded.
    QString SaveFailure;

    // The body a save writes: the box's text, or the last text it held when it was emptied.
    QString BodyToSave() const;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void txtBody_Change();
    void txtBody_DblClick();
    void tmrSave_Timer();
};
