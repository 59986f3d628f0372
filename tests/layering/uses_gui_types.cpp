// Compiled as a program file: the types the program does use still build.
#include "platform/forms/Form.h"

#include <QIcon>
#include <QPixmap>

int usesGuiTypes()
{
    return int(sizeof(QIcon) + sizeof(QPixmap));
}
