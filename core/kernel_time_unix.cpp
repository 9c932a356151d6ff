#include "kernel_time.h"

#include <sys/timex.h>

KernelTimeStatus readKernelTimeStatus()
{
    // modes 0 asks and changes nothing, so any user may call it.
    timex tx {};
    tx.modes = 0;
    const int state = ntp_adjtime(&tx);
    if (state == -1)
        return {};
    return kernelTimeStatusFrom(state == TIME_ERROR, (tx.status & STA_UNSYNC) != 0, tx.maxerror, tx.esterror);
}
