#include "kernel_time.h"

// Windows keeps no such figure that a program may read; the status is unknown.
KernelTimeStatus readKernelTimeStatus()
{
    return {};
}
