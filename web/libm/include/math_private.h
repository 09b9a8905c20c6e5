/* The few internals of glibc's math_private.h that its float functions use. */
#pragma once
#include <stdint.h>
#include <string.h>
#include <errno.h>
#define __set_errno(e) (errno = (e))
/* Copies the bits through memcpy, which avoids breaking the aliasing rules; 1.0f gives 0x3f800000. */
#define GET_FLOAT_WORD(i, d) do { float f_ = (d); uint32_t u_; memcpy(&u_, &f_, 4); (i) = u_; } while (0)
#define SET_FLOAT_WORD(d, i) do { uint32_t u_ = (i); float f_; memcpy(&f_, &u_, 4); (d) = f_; } while (0)
#define __glibc_likely(c) __builtin_expect((c), 1)
#define __glibc_unlikely(c) __builtin_expect((c), 0)
#define attribute_hidden
/* The volatile store keeps the compiler from discarding x, so the floating-point exceptions it
   raises still happen. */
#define math_force_eval(x) do { volatile __typeof__(x) v_ = (x); (void)v_; } while (0)
/* The empty asm claims to modify the value, so the compiler can't fold or move calculations across
   it. */
#define math_opt_barrier(x) ({ __typeof__(x) v_ = (x); __asm__("" : "+r"(v_)); v_; })
#define math_narrow_eval(x) (x)
float __kernel_tanf(float x, float y, int iy);
float __ieee754_atan2f(float y, float x);
float __ieee754_acosf(float x);
float __ieee754_asinf(float x);
float __ieee754_sqrtf(float x);
/* Must follow the prototype above, which the macro would otherwise rewrite. */
#define __ieee754_sqrtf __builtin_sqrtf
#define __ieee754_sqrt __builtin_sqrt
#define __sqrtf __builtin_sqrtf
#define __fabsf __builtin_fabsf
#define __atanf atanf_glibc_
float atanf_glibc_(float x);
