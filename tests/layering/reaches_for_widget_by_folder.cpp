// Compiled as a program file: the widget header named through Qt's include root must not
// build either.
#include <QtWidgets/QWidget>

int reachesForWidgetByFolder()
{
    return int(sizeof(QWidget));
}
