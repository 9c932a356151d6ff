#pragma once

// Registers the Log Book window "HL" with the window registry.
void defineLogBookWindow();
