#include "app/Export.h"
#include "app/modVedivad.h"
#include "platform/forms/App.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--export") == 0)
        return modVedivad::ExportCommand(argc, argv);
    return forms::Run(argc, argv, modVedivad::Main);
}
