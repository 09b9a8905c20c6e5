/* The float functions of the page's C library are glibc's (Debian's source, built by
   scripts/web): the game's physics and maze turns then round exactly as the desktop build's do,
   so a seed plays the same levels in the browser. musl's versions differ in the last bit. */
#include <math.h>

float __sinf(float);
float __cosf(float);
void __sincosf(float, float*, float*);
float __tanf(float);
float atanf_glibc_(float);
float __ieee754_atan2f(float, float);
float __ieee754_acosf(float);
float __ieee754_asinf(float);

float sinf(float x) { return __sinf(x); }
float cosf(float x) { return __cosf(x); }
void sincosf(float x, float* s, float* c) { __sincosf(x, s, c); }
float tanf(float x) { return __tanf(x); }
float atanf(float x) { return atanf_glibc_(x); }
float atan2f(float y, float x) { return __ieee754_atan2f(y, x); }
float acosf(float x) { return __ieee754_acosf(x); }
float asinf(float x) { return __ieee754_asinf(x); }
