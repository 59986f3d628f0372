#include "app/Export.h"
#include "app/frmVedivad.h"
#include "app/modVedivad.h"
#include "platform/forms/App.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/shell/Tray.h"

#include <QCoreApplication>
#include <cstdio>

namespace modVedivad {

namespace {

void ShowCategoryNamed(const QString& name)
{
    frmVedivad& form = frmVedivad::instance();
    for (int index = 0; index < form.cmbCategory.ListCount(); ++index) {
        if (form.cmbCategory.List(index).compare(name, Qt::CaseInsensitive) == 0) {
            form.mnuLevel2_Click(index + 2); // as its item of the menu
            return;
        }
    }
    forms::MsgBox("There is no category \"" + name + "\".", forms::vbExclamation, forms::App::Title());
}

} // namespace

// Each command does what its item of the tray's menu does.
const std::vector<shell::Command>& Commands()
{
    static const std::vector<shell::Command> commands = {
        {"--new", "", "add a note", [](const QString&) { frmVedivad::instance().mnuLevel1_Click(0); }},
        {"--search", "", "search all notes", [](const QString&) { frmVedivad::instance().mnuLevel2_Click(1); }},
        {"--hide-all", "", "hide every note", [](const QString&) { frmVedivad::instance().mnuLevel2_Click(0); }},
        {"--category", "NAME", "show the notes of the category NAME", ShowCategoryNamed},
        {"--menu", "", "show the menu", [](const QString&) { ShowMenu(); }},
        {"--exit", "", "save every note and end Vedivad",
         [](const QString&) { frmVedivad::instance().mnuLevel1_Click(2); }, false},
        {"--export", "DIR", "write every note into DIR as text files, and Vedivad.json", nullptr, false, ExportCommand},
    };
    return commands;
}

void CarryOut(const shell::Request& request)
{
    if (const shell::Command* command = shell::CommandOf(request, Commands()))
        command->run(request.value);
}

bool StartsProgram(const shell::Request& request)
{
    const shell::Command* command = shell::CommandOf(request, Commands());
    return !command || command->startsProgram;
}

// Without a notification area the menu has no icon to come up by: a window of its own holds it.
void ShowMenu()
{
    frmVedivad& form = frmVedivad::instance();
    if (shell::InNotificationArea())
        form.PopupMenu(form.mnuMain);
    else
        forms::ShowMenuWindow(form.mnuMain, forms::App::Title());
}

int Start(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const shell::CommandLine line = shell::ParseCommandLine(arguments, Commands());
    if (line.endStatus) {
        std::fputs(line.text.toLocal8Bit().constData(), *line.endStatus == 0 ? stdout : stderr);
        return *line.endStatus;
    }
    if (const shell::Command* command = shell::CommandOf(line.request, Commands()); command && command->runHere) {
        int one = 1;
        const QCoreApplication terminal(one, argv);
        return command->runHere(line.request.value);
    }
    // The arguments are read: none is left for Qt to take as its own ("-reverse" as a category).
    return forms::Run(1, argv, [request = line.request] { Main(request); });
}

} // namespace modVedivad
