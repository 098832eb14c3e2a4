/* Private to the library's sources (and its tests): the two bodies of the
 * float quaternion product quatf_mul.
 *
 * The scalar body is the definition: the four sums of the Hamilton product,
 * each one float operation at a time, left to right. Every x86-64 processor
 * has SSE2, and there the library uses the packed body, which does the same
 * operations on the same operands in the same order, one sum per lane; a
 * build for any other processor uses the scalar body. Both are compiled on
 * every build that has SSE2, and the tests compare them bit for bit, so the
 * body a non-x86 build takes is checked on every preset. */
#ifndef KALU7_MATH_QUAT_PRODUCT_H
#define KALU7_MATH_QUAT_PRODUCT_H

#include <kalu7/math/types.h>

#include "fp_env.h"

#if defined(__SSE2__) || defined(_M_X64)
#define KALU7_QUAT_SSE2 1
#include <emmintrin.h>
#else
#define KALU7_QUAT_SSE2 0
#endif

namespace kalu7_math {

// out = a (x) b, as four float sums; the result goes through a temporary,
// so out may be a or b.
inline void quatf_mul_scalar(const quatf *a, const quatf *b, quatf *out) {
  const float ax = a->v[0], ay = a->v[1], az = a->v[2], aw = a->v[3];
  const float bx = b->v[0], by = b->v[1], bz = b->v[2], bw = b->v[3];
  quatf t;
  t.v[3] = ((aw * bw - ax * bx) - ay * by) - az * bz;
  t.v[0] = ((aw * bx + ax * bw) + ay * bz) - az * by;
  t.v[1] = ((aw * by + ay * bw) + az * bx) - ax * bz;
  t.v[2] = ((aw * bz + az * bw) + ax * by) - ay * bx;
  *out = t;
}

#if KALU7_QUAT_SSE2
// The same four sums, one per lane, with the lanes in the order w, x, y, z
// so that w, the one lane that subtracts where the others add, is lane 0
// and can be taken from the difference with a single move. Packed
// single-precision products and sums round exactly as the scalar ones do.
// Both operands are loaded before the store, so out may be a or b.
inline void quatf_mul_sse2(const quatf *a, const quatf *b, quatf *out) {
  const __m128 va = _mm_loadu_ps(a->v);  // (ax, ay, az, aw)
  const __m128 vb = _mm_loadu_ps(b->v);
  const __m128 p1 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 3, 3)),   // (aw, aw, aw, aw)
                               _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 1, 0, 3)));  // (bw, bx, by, bz)
  const __m128 p2 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 1, 0, 0)),   // (ax, ax, ay, az)
                               _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 3, 3, 0)));  // (bx, bw, bw, bw)
  const __m128 p3 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(0, 2, 1, 1)),   // (ay, ay, az, ax)
                               _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(1, 0, 2, 1)));  // (by, bz, bx, by)
  const __m128 p4 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(1, 0, 2, 2)),   // (az, az, ax, ay)
                               _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(0, 2, 1, 2)));  // (bz, by, bz, bx)
  __m128 s = _mm_move_ss(_mm_add_ps(p1, p2), _mm_sub_ps(p1, p2));
  s = _mm_move_ss(_mm_add_ps(s, p3), _mm_sub_ps(s, p3));
  s = _mm_sub_ps(s, p4);
  _mm_storeu_ps(out->v, _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 3, 2, 1)));  // back to (x, y, z, w)
}
#endif

#if KALU7_QUAT_SSE2 && KALU7_FP_ENV_EVEX
#define KALU7_QUAT_EVEX 1
// Where fp_env::evex_available(): the SSE2 body's products and sums, all
// sixteen products in one AVX-512 register and every operation an
// instruction that names its rounding (fp_env.h), so that it gives the
// default environment's bits (a NaN's sign aside) without reading MXCSR. Under
// flush-to-zero or denormals-are-zero it runs quatf_mul_body in the default
// environment instead, which calls it again there. One compiled copy
// (quaternion.cpp), which the public function and quatf_mul_body both
// call: the same NaNs either way.
void quatf_mul_evex(const quatf *a, const quatf *b, quatf *out);
#endif

}  // namespace kalu7_math

#endif
