#include "lookup_address.h"

// Windows finds a program by its extension.
QString lookup::gridUtilityFileName()
{
    return QStringLiteral("\\Locatron.exe");
}
