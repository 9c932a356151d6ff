#include "auxiliary_windows.h"

#include "credits_window.h"
#include "map_window.h"

void defineAuxiliaryWindows()
{
    Forms &forms = Forms::instance();
    forms.define(CreditsWindow::Name, [] { return new CreditsWindow; });
    forms.define(MapWindow::TexasName, [] { return new MapWindow(texasMapDesign()); });
    forms.define(MapWindow::UsGridName, [] { return new MapWindow(usGridMapDesign()); });
}
