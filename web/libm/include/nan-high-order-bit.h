/* glibc build glue: nothing needed for the page's copy. */
#pragma once
#include "math_private.h"
#define HIGH_ORDER_BIT_IS_SET_FOR_SNAN 0
