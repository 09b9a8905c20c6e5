/* glibc build glue: nothing needed for the page's copy. */
#pragma once
#include "math_private.h"
#define math_check_force_underflow(x) do { (void)(x); } while (0)
#define math_check_force_underflow_nonneg(x) do { (void)(x); } while (0)
