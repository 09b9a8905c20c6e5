/* glibc build glue: nothing needed for the page's copy. */
#pragma once
#include "math_private.h"
#define libm_alias_float(from, to)
