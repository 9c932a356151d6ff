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

// KissFFT, opened on the first call from any thread. A program without it cannot measure a slot:
// like a missing linked library, that ends it with the loader's reason.
[[nodiscard]] const KissFftLibrary &kissFftLibrary();
