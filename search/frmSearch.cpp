/*
 * Builds the Search dialog's controls, places them and wires its two pictures. OK marks the result
 * before hiding the dialog, Cancel only hides it, and either way the modal show returns to its
 * caller.
 */
#include "search/frmSearch.h"

#include "app/modVedivad.h"

#include <QPixmap>

frmSearch::frmSearch()
{
    setCaption("Search jotlets");
    setBorderStyle(forms::BorderStyle::FixedToolWindow);
    setBackColor(0x0080FFFF);
    setClientSize(6000, 1725);

    labTitle.setCaption("TItle:");
    labTitle.Move(30, 60, 1245, 255);
    labTitle.setTabIndex(5);
    txtTitle.Move(1290, 30, 4605, 315);
    // The tab order starts at the title box and runs through the body, the begin date and the end
    // date; the labels come last.
    txtTitle.setTabIndex(0);
    labBody.setCaption("Body:");
    labBody.Move(30, 420, 1245, 255);
    labBody.setTabIndex(4);
    txtBody.Move(1290, 390, 4605, 345);
    txtBody.setTabIndex(1);
    Label1.setCaption("Date range:");
    Label1.Move(60, 840, 1245, 255);
    Label1.setTabIndex(6);
    dtpBegin.Move(1290, 780, 2295, 345);
    dtpBegin.setTabIndex(2);
    dtpEnd.Move(3600, 780, 2295, 345);
    dtpEnd.setTabIndex(3);
    imgOK.setPicture(QPixmap(":/ok.gif"));
    imgOK.Move(1260, 1260, 1770, 375);
    imgCancel.setPicture(QPixmap(":/cancel.gif"));
    imgCancel.Move(4170, 1260, 1770, 375);

    imgOK.onClick = [this] { imgOK_Click(); };
    imgCancel.onClick = [this] { imgCancel_Click(); };
}

void frmSearch::imgOK_Click()
{
    // This is set before Hide, because hiding ends the modal show and the caller reads the result
    // right after.
    modVedivad::DialogResult = 1;
    Hide();
}

void frmSearch::imgCancel_Click()
{
    Hide();
}
