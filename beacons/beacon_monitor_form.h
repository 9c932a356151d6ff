#pragma once

// Registers the beacon monitor "Form3" with the window registry.
void defineBeaconMonitor();
