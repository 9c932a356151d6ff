#include "beacon_monitor_form.h"

void defineBeaconMonitor() {}
