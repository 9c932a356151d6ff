#pragma once

// Hamlib's process-wide set-up, done once before its first use from any thread: every backend
// loaded, so the list of models is complete, and its debug output silenced, since Hamlib otherwise
// writes its traffic to standard error.
void setUpHamlib();
