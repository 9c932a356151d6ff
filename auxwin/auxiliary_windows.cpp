#include "auxiliary_windows.h"

#include "credits_window.h"
#include "map_window.h"

void defineAuxiliaryWindows()
{
    Forms &forms = Forms::instance();
    forms.define(QStringLiteral("Form2"), [] { return new CreditsWindow; });
    forms.define(QStringLiteral("Form4"), [] { return new MapWindow(texasMapDesign()); });
    forms.define(QStringLiteral("Form5"), [] { return new MapWindow(usGridMapDesign()); });
}
