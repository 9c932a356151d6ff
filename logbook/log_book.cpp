#include "log_book.h"

void defineLogBookWindow() {}
