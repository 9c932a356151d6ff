#pragma once

#include "on_demand_library.h"

#include <kiss_fft.h>

// The KissFFT functions the program calls. The program does not link KissFFT: it is opened when a
// slot is first measured, so that the clock alone never loads it.
#define SPARVANE_KISSFFT_FUNCTIONS(F) \
    F(kiss_fft_alloc) \
    F(kiss_fft)

struct KissFftLibrary
{
    SPARVANE_KISSFFT_FUNCTIONS(SPARVANE_LIBRARY_FUNCTION)
};

// KissFFT, opened on the first call from any thread; nothing when it cannot be loaded. A program
// without it hears nothing and says why (kissFftMissing()), and runs on.
[[nodiscard]] const KissFftLibrary *kissFftLibrary();
// The line that tells the operator why no slot can be measured.
[[nodiscard]] QString kissFftMissing();
