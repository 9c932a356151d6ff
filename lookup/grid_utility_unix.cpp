#include "lookup_address.h"

// A program file has no extension here.
QString lookup::gridUtilityFileName()
{
    return QStringLiteral("\\Locatron");
}
