#include "connection_reset.h"

// Winsock keeps no TCP state to read back once the socket has disconnected, so nothing is held and a
// reset reads as the server closing.

void ConnectionResetWatch::watch(qintptr)
{
    held_ = -1;
}

bool ConnectionResetWatch::wasReset() const
{
    return false;
}

void ConnectionResetWatch::release()
{
    held_ = -1;
}
