// Compiled as a program file: it must not build, since the program sees no widget class.
#include <QWidget>

int reachesForWidget()
{
    return int(sizeof(QWidget));
}
