#include "connection_reset.h"

// No watch here yet: nothing is held, and a reset reads as the server closing, as it always has on
// Windows. (SIO_TCP_INFO on Windows 10 could tell them apart, should it ever matter there.)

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
