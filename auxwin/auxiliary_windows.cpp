#include "auxiliary_windows.h"

void defineAuxiliaryWindows() {}
