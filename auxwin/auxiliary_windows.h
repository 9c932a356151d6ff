#pragma once

// Registers the credits window "Form2" and the map windows "Form4" and "Form5".
void defineAuxiliaryWindows();
