#include "app/modVedivad.h"
#include "platform/forms/App.h"

int main(int argc, char** argv)
{
    return forms::Run(argc, argv, modVedivad::Main);
}
