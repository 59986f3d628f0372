/*
 * Passes the command line to modVedivad::Start, whose result is the exit code.
 */
#include "app/modVedivad.h"

int main(int argc, char** argv)
{
    return modVedivad::Start(argc, argv);
}
