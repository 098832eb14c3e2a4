#include "fp_check.h"  // first: contraction off for everything below

#include <kalu7/math/inverse.h>

#include "fp_env.h"
#include "mat4_simd.h"
#if KALU7_MAT4_SSE2
#include "mat4_lanes.h"
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Determinants below these magnitudes are refused by the inverses; both are
// compared in double.
constexpr double INVF_THRESHOLD = 1e-6;
constexpr double INVD_THRESHOLD = 1e-15;

// Float and double twins share one body; the element type T carries all the
// arithmetic.
template <typename T>
struct Kind;
template <>
struct Kind<float> {
  using M3 = mat3f;
  using M4 = mat4f;
  static constexpr double threshold = INVF_THRESHOLD;
};
template <>
struct Kind<double> {
  using M3 = mat3d;
  using M4 = mat4d;
  static constexpr double threshold = INVD_THRESHOLD;
};

template <typename T>
T det2(T a, T b, T c, T d) {
  const T ad = a * d;
  const T bc = b * c;
  return ad - bc;
}

// e(m, i, j): element (row i, column j).
template <int N, typename M>
auto e(const M *m, int i, int j) -> decltype(m->m[0]) {
  return m->m[N * i + j];
}

template <typename T, typename M3>
T det3(const M3 *m) {
  const T d0 = det2<T>(e<3>(m, 1, 1), e<3>(m, 2, 1), e<3>(m, 1, 2), e<3>(m, 2, 2));
  const T d1 = det2<T>(e<3>(m, 1, 0), e<3>(m, 2, 0), e<3>(m, 1, 2), e<3>(m, 2, 2));
  const T d2 = det2<T>(e<3>(m, 1, 0), e<3>(m, 2, 0), e<3>(m, 1, 1), e<3>(m, 2, 1));
  T det = e<3>(m, 0, 0) * d0;
  det = det - e<3>(m, 0, 1) * d1;
  det = det + e<3>(m, 0, 2) * d2;
  return det;
}

// dst[j][i] = (-1)^(i+j) * det2 of the minor of (i, j) in natural layout.
template <typename T, typename M3>
void adj3(const M3 *src, M3 *dst) {
  for (int i = 0; i < 3; ++i) {
    const int r0 = i == 0 ? 1 : 0, r1 = i == 2 ? 1 : 2;
    for (int j = 0; j < 3; ++j) {
      const int c0 = j == 0 ? 1 : 0, c1 = j == 2 ? 1 : 2;
      const T d = det2<T>(e<3>(src, r0, c0), e<3>(src, r0, c1), e<3>(src, r1, c0),
                          e<3>(src, r1, c1));
      dst->m[3 * j + i] = (i + j) % 2 ? -d : d;
    }
  }
}

// The 3x3 determinants of the minors of a 4x4 matrix, unsigned:
// c[4*i + j] is the determinant of the transposed minor of row i and column
// j, exactly as det3 forms it. Expanding det3 on the transposed minor gives
//   m[r0][c0]*D(r1,r2) - m[r1][c0]*D(r0,r2) + m[r2][c0]*D(r0,r1)
// with r0 < r1 < r2 the other rows, c0 < c1 < c2 the other columns and
// D(ra,rb) = m[ra][c1]*m[rb][c2] - m[ra][c2]*m[rb][c1]. Only three column
// pairs (c1, c2) and six row pairs occur, so the eighteen 2x2 determinants
// are formed once and shared: the same operations on the same operands in
// the same order, so the same bits as forming each minor on its own. With
// Rows = 1 only row 0's minors are formed (what the determinant needs).
// Everything is written out with constant indices, so it compiles to
// straight-line code that keeps its values in registers.
template <typename T, int Rows>
void minor_dets(const T *m, T *c) {
  auto at = [m](int r, int k) { return m[4 * r + k]; };
  auto d = [&](int ra, int rb, int c1, int c2) {
    return det2<T>(at(ra, c1), at(ra, c2), at(rb, c1), at(rb, c2));
  };
  auto minor = [&](int r0, int r1, int r2, int c0, T d12, T d02, T d01) {
    T v = at(r0, c0) * d12;
    v = v - at(r1, c0) * d02;
    v = v + at(r2, c0) * d01;
    return v;
  };
  // Row pairs of rows 1..3 for the column pairs (2,3), (1,3) and (1,2).
  const T a12 = d(1, 2, 2, 3), a13 = d(1, 3, 2, 3), a23 = d(2, 3, 2, 3);
  const T b12 = d(1, 2, 1, 3), b13 = d(1, 3, 1, 3), b23 = d(2, 3, 1, 3);
  const T e12 = d(1, 2, 1, 2), e13 = d(1, 3, 1, 2), e23 = d(2, 3, 1, 2);
  // Row 0: rows 1, 2, 3 remain. Column 0 leaves c0 = 1 and the pair (2,3);
  // columns 1, 2, 3 leave c0 = 0 and the pairs (2,3), (1,3), (1,2).
  c[0] = minor(1, 2, 3, 1, a23, a13, a12);
  c[1] = minor(1, 2, 3, 0, a23, a13, a12);
  c[2] = minor(1, 2, 3, 0, b23, b13, b12);
  c[3] = minor(1, 2, 3, 0, e23, e13, e12);
  if constexpr (Rows == 4) {
    const T a01 = d(0, 1, 2, 3), a02 = d(0, 2, 2, 3), a03 = d(0, 3, 2, 3);
    const T b01 = d(0, 1, 1, 3), b02 = d(0, 2, 1, 3), b03 = d(0, 3, 1, 3);
    const T e01 = d(0, 1, 1, 2), e02 = d(0, 2, 1, 2), e03 = d(0, 3, 1, 2);
    c[4] = minor(0, 2, 3, 1, a23, a03, a02);  // row 1: rows 0, 2, 3 remain
    c[5] = minor(0, 2, 3, 0, a23, a03, a02);
    c[6] = minor(0, 2, 3, 0, b23, b03, b02);
    c[7] = minor(0, 2, 3, 0, e23, e03, e02);
    c[8] = minor(0, 1, 3, 1, a13, a03, a01);  // row 2: rows 0, 1, 3 remain
    c[9] = minor(0, 1, 3, 0, a13, a03, a01);
    c[10] = minor(0, 1, 3, 0, b13, b03, b01);
    c[11] = minor(0, 1, 3, 0, e13, e03, e01);
    c[12] = minor(0, 1, 2, 1, a12, a02, a01);  // row 3: rows 0, 1, 2 remain
    c[13] = minor(0, 1, 2, 0, a12, a02, a01);
    c[14] = minor(0, 1, 2, 0, b12, b02, b01);
    c[15] = minor(0, 1, 2, 0, e12, e02, e01);
  }
}

template <typename T, int... K>
void signed_scaled(const T *c, T s, T *dst, std::integer_sequence<int, K...>) {
  // dst[j][i] = (-1)^(i+j) * minor (i, j) * s, with K = 4*i + j.
  ((dst[4 * (K % 4) + K / 4] = ((K / 4 + K % 4) % 2 ? -c[K] : c[K]) * s), ...);
}

template <typename T, int... K>
void signed_only(const T *c, T *dst, std::integer_sequence<int, K...>) {
  ((dst[4 * (K % 4) + K / 4] = (K / 4 + K % 4) % 2 ? -c[K] : c[K]), ...);
}

// Expansion along row 0 with that row's minors.
template <typename T>
T det4_from(const T *m, const T *c) {
  T det = m[0] * c[0];
  det = det - m[1] * c[1];
  det = det + m[2] * c[2];
  det = det - m[3] * c[3];
  return det;
}

template <typename T, typename M4>
T det4(const M4 *m) {
  T c[4];
  minor_dets<T, 1>(m->m, c);
  return det4_from<T>(m->m, c);
}

template <typename T, typename M4>
void adj4(const M4 *src, M4 *dst) {
  T c[16];
  minor_dets<T, 4>(src->m, c);
  signed_only(c, dst->m, std::make_integer_sequence<int, 16>{});
}

template <typename T>
bool refused(T det) {
  // The float determinant is widened before its magnitude is taken, and the
  // test is in double. A NaN is not less than the threshold: not refused.
  // The magnitude by clearing the sign bit, not by comparing with 0: no
  // branch on the determinant's sign, which random matrices make
  // unpredictable. The decision is the same, since the two magnitudes
  // differ only for a NaN (never less than the threshold) and for -0
  // (always less).
  const double mag = std::fabs(static_cast<double>(det));
  return mag < Kind<T>::threshold;
}

template <typename T, typename M3>
void invert3(const M3 *src, M3 *dst) {
  const T det = det3<T>(src);
  if (refused<T>(det)) return;
  adj3<T>(src, dst);
  const T s = T(1) / det;
  // Every element times s, as the public matrix scaling does.
  for (T &x : dst->m) x = x * s;
}

// The determinant's row-0 minors are among the adjugate's, so all sixteen
// are formed once, before anything is written.
template <typename T, typename M4>
void invert4(const M4 *src, M4 *dst) {
  T c[16];
  minor_dets<T, 4>(src->m, c);
  const T det = det4_from<T>(src->m, c);
  if (refused<T>(det)) return;
  const T s = T(1) / det;
  signed_scaled(c, s, dst->m, std::make_integer_sequence<int, 16>{});
}

}  // namespace

// The 4x4 determinants, adjugates and inverses: the portable bodies above,
// the x86-64 paths that give their bits (mat4_simd.h), and the choice
// between them that the public functions run.
namespace kalu7_math {

float mat4f_determinant_scalar(const mat4f *m) { return det4<float>(m); }
double mat4d_determinant_scalar(const mat4d *m) { return det4<double>(m); }
void mat4f_adjugate_scalar(const mat4f *src, mat4f *dst) { adj4<float>(src, dst); }
void mat4d_adjugate_scalar(const mat4d *src, mat4d *dst) { adj4<double>(src, dst); }
void mat4f_invert_scalar(const mat4f *src, mat4f *dst) { invert4<float>(src, dst); }
void mat4d_invert_scalar(const mat4d *src, mat4d *dst) { invert4<double>(src, dst); }

#if KALU7_MAT4_SSE2
float mat4f_determinant_sse2(const mat4f *m) { return lanes_sse2::determinant<LanesF>(m->m); }
double mat4d_determinant_sse2(const mat4d *m) { return lanes_sse2::determinant<LanesD2>(m->m); }
void mat4f_adjugate_sse2(const mat4f *src, mat4f *dst) { lanes_sse2::adjugate<LanesF>(src->m, dst->m); }
void mat4d_adjugate_sse2(const mat4d *src, mat4d *dst) { lanes_sse2::adjugate<LanesD2>(src->m, dst->m); }
void mat4f_invert_sse2(const mat4f *src, mat4f *dst) {
  lanes_sse2::invert<LanesF, refused<float>>(src->m, dst->m);
}
void mat4d_invert_sse2(const mat4d *src, mat4d *dst) {
  lanes_sse2::invert<LanesD2, refused<double>>(src->m, dst->m);
}
#endif

#if KALU7_MAT4_AVX
// Floats keep the SSE2 lanes; with AVX's three-operand encoding they need
// no register copies and no spills.
[[gnu::target("avx")]] float mat4f_determinant_avx(const mat4f *m) {
  return lanes_avx::determinant<LanesF>(m->m);
}
[[gnu::target("avx")]] void mat4f_adjugate_avx(const mat4f *src, mat4f *dst) {
  lanes_avx::adjugate<LanesF>(src->m, dst->m);
}
[[gnu::target("avx")]] void mat4f_invert_avx(const mat4f *src, mat4f *dst) {
  lanes_avx::invert<LanesF, refused<float>>(src->m, dst->m);
}
[[gnu::target("avx")]] double mat4d_determinant_avx(const mat4d *m) {
  return lanes_avx::determinant<LanesD4>(m->m);
}
[[gnu::target("avx")]] void mat4d_adjugate_avx(const mat4d *src, mat4d *dst) {
  lanes_avx::adjugate<LanesD4>(src->m, dst->m);
}
[[gnu::target("avx")]] void mat4d_invert_avx(const mat4d *src, mat4d *dst) {
  lanes_avx::invert<LanesD4, refused<double>>(src->m, dst->m);
}
#endif

#if KALU7_MAT4_EVEX
KALU7_EVEX_WARNINGS_OFF
// The refusal test without an instruction that could raise or trap: the
// float determinant widened by a conversion that names its rounding (it is
// exact, and raises nothing), then the magnitude compared as bits, which
// for non-negative doubles orders as their values do, with every NaN above
// the threshold: the portable body's decision.
template <typename T>
[[gnu::always_inline, gnu::target("avx512f")]] inline bool refused_evex(T det) {
  std::uint64_t bits;
  if constexpr (std::is_same_v<T, float>) {
    const __m128d w = _mm_cvt_roundss_sd(_mm_setzero_pd(), _mm_set_ss(det), _MM_FROUND_NO_EXC);
    bits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(w)));
  } else {
    std::memcpy(&bits, &det, sizeof bits);
  }
  double threshold = Kind<T>::threshold;
  std::uint64_t limit;
  std::memcpy(&limit, &threshold, sizeof limit);
  return (bits & 0x7fffffffffffffffu) < limit;
}

// Floats with AVX-512: the whole matrix in one register, lane 4r + c holding
// element (r, c), so that one instruction does the work of four SSE rows.
// Each lane still does exactly what the same lane of the row-at-a-time
// algorithm (mat4_lanes_body.h) does: the same operands in the same order,
// each product and sum rounded on its own. Only the arrangement differs:
// the operands are gathered by permutes (which only move bits) so that
//   - three multiply-subtracts give each lane the three 2x2 determinants its
//     minor expands along: quarter i takes those of the rows other than i,
//     d(r1, r2), d(r0, r2) and d(r0, r1), each formed where it is used (no
//     second permute between the determinants and the minors);
//   - one multiply-subtract-add computes all four rows of minors: quarter i
//     is row i's minor_row, from the expansion columns of its three other
//     rows and those determinant vectors.
// Then the determinant from quarter 0 as before, and the signs, the scale
// and the transposition over the whole register.
namespace wide16 {

// Positions of the lanes: the element (r, c) sits at lane 4r + c.
struct index16 {
  int v[16];
};
// The column each lane j of a row pick reads (pick_2211, pick_3332, pick_1000).
constexpr int S_COL[4] = {2, 2, 1, 1};
constexpr int T_COL[4] = {3, 3, 3, 2};
constexpr int C_COL[4] = {1, 0, 0, 0};
// Quarter q of a pick takes row ROWS[q] rearranged by COL.
constexpr index16 pick(const int (&rows)[4], const int (&col)[4]) {
  index16 x{};
  for (int q = 0; q < 4; ++q) {
    for (int j = 0; j < 4; ++j) x.v[4 * q + j] = 4 * rows[q] + col[j];
  }
  return x;
}
constexpr index16 transposition() {
  index16 x{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) x.v[4 * i + j] = 4 * j + i;
  }
  return x;
}
// The sign bit where i + j is odd, lane 4i + j.
constexpr index16 odd_signs() {
  index16 x{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) x.v[4 * i + j] = (i + j) % 2 ? INT32_MIN : 0;
  }
  return x;
}

// Row i of minors is minor_row(r0, d(r1, r2), r1, d(r0, r2), r2, d(r0, r1))
// with (r0, r1, r2) the rows other than i; d(ra, rb) is the vector of 2x2
// determinants of rows ra and rb.
constexpr int R0[4] = {1, 0, 0, 0}, R1[4] = {2, 2, 1, 1}, R2[4] = {3, 3, 3, 2};

struct alignas(64) index_table {
  // s and t of the first and second row of each quarter's determinants, for
  // d(r1, r2), d(r0, r2) and d(r0, r1); then the expansion columns.
  index16 s12a, t12b, t12a, s12b, s02a, t02b, t02a, s02b, s01a, t01b, t01a, s01b, c0, c1, c2, tr, odd;
};
constexpr index_table IDX = {pick(R1, S_COL), pick(R2, T_COL), pick(R1, T_COL), pick(R2, S_COL),
                             pick(R0, S_COL), pick(R2, T_COL), pick(R0, T_COL), pick(R2, S_COL),
                             pick(R0, S_COL), pick(R1, T_COL), pick(R0, T_COL), pick(R1, S_COL),
                             pick(R0, C_COL), pick(R1, C_COL), pick(R2, C_COL), transposition(),
                             odd_signs()};

#define KALU7_W16 [[gnu::always_inline, gnu::target("avx512f")]] inline
KALU7_W16 __m512i index_of(const index16 &x) { return _mm512_loadu_si512(x.v); }
KALU7_W16 __m512 perm(const index16 &x, __m512 m) { return _mm512_permutexvar_ps(index_of(x), m); }
KALU7_W16 __m512 mul(__m512 a, __m512 b) { return _mm512_mul_round_ps(a, b, KALU7_EVEX_RN); }
KALU7_W16 __m512 sub(__m512 a, __m512 b) { return _mm512_sub_round_ps(a, b, KALU7_EVEX_RN); }
KALU7_W16 __m512 add(__m512 a, __m512 b) { return _mm512_add_round_ps(a, b, KALU7_EVEX_RN); }

// All sixteen minors of the matrix m, quarter i the minors of row i.
KALU7_W16 __m512 minors(__m512 m) {
  const __m512 d12 = sub(mul(perm(IDX.s12a, m), perm(IDX.t12b, m)), mul(perm(IDX.t12a, m), perm(IDX.s12b, m)));
  const __m512 d02 = sub(mul(perm(IDX.s02a, m), perm(IDX.t02b, m)), mul(perm(IDX.t02a, m), perm(IDX.s02b, m)));
  const __m512 d01 = sub(mul(perm(IDX.s01a, m), perm(IDX.t01b, m)), mul(perm(IDX.t01a, m), perm(IDX.s01b, m)));
  return add(sub(mul(perm(IDX.c0, m), d12), mul(perm(IDX.c1, m), d02)), mul(perm(IDX.c2, m), d01));
}

// The sign of lane 4i + j flipped where i + j is odd (a negation, exact).
KALU7_W16 __m512 signed_cofactors(__m512 c) {
  return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(c), index_of(IDX.odd)));
}
KALU7_W16 __m512 transposed(__m512 c) { return perm(IDX.tr, c); }
#undef KALU7_W16

}  // namespace wide16

[[gnu::target("avx512f"), gnu::noinline]] float mat4f_determinant_evex(const mat4f *m) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4f_determinant_body>(m);
  return lanes_evex::determinant<LanesFE>(m->m);
}
[[gnu::target("avx512f"), gnu::noinline]] double mat4d_determinant_evex(const mat4d *m) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4d_determinant_body>(m);
  return lanes_evex::determinant<LanesDE>(m->m);
}
[[gnu::target("avx512f"), gnu::noinline]] void mat4f_adjugate_evex(const mat4f *src, mat4f *dst) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4f_adjugate_body>(src, dst);
  const __m512 c = wide16::minors(_mm512_loadu_ps(src->m));
  _mm512_storeu_ps(dst->m, wide16::transposed(wide16::signed_cofactors(c)));
}
[[gnu::target("avx512f"), gnu::noinline]] void mat4d_adjugate_evex(const mat4d *src, mat4d *dst) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4d_adjugate_body>(src, dst);
  lanes_evex::adjugate<LanesDE>(src->m, dst->m);
}
[[gnu::target("avx512f"), gnu::noinline]] void mat4f_invert_evex(const mat4f *src, mat4f *dst) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4f_invert_body>(src, dst);
  const __m512 m = _mm512_loadu_ps(src->m);
  const __m512 c = wide16::minors(m);
  // det = ((m00 c00 - m01 c01) + m02 c02) - m03 c03, the products of row 0
  // and its minors in quarter 0.
  const float det = LanesFE::alternating_sum(_mm512_castps512_ps128(wide16::mul(m, c)));
  if (refused_evex<float>(det)) return;
  // Every lane is scaled by the same s, so the transposition may come
  // first, beside the division rather than after it.
  const __m512 t = wide16::transposed(wide16::signed_cofactors(c));
  const __m512 s = _mm512_broadcastss_ps(LanesFE::splat_reciprocal(det));
  _mm512_storeu_ps(dst->m, wide16::mul(t, s));
}
[[gnu::target("avx512f"), gnu::noinline]] void mat4d_invert_evex(const mat4d *src, mat4d *dst) {
  if (!fp_env::subnormals_kept()) return in_default_env<&mat4d_invert_body>(src, dst);
  lanes_evex::invert<LanesDE, refused_evex<double>>(src->m, dst->m);
}
KALU7_EVEX_WARNINGS_ON
#endif

float mat4f_determinant_body(const mat4f *m) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4f_determinant_evex(m);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4f_determinant_avx(m);
#endif
#if KALU7_MAT4_SSE2
  return lanes_sse2::determinant<LanesF>(m->m);
#else
  return det4<float>(m);
#endif
}

double mat4d_determinant_body(const mat4d *m) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4d_determinant_evex(m);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4d_determinant_avx(m);
#endif
#if KALU7_MAT4_SSE2
  return lanes_sse2::determinant<LanesD2>(m->m);
#else
  return det4<double>(m);
#endif
}

void mat4f_adjugate_body(const mat4f *src, mat4f *dst) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4f_adjugate_evex(src, dst);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4f_adjugate_avx(src, dst);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::adjugate<LanesF>(src->m, dst->m);
#else
  adj4<float>(src, dst);
#endif
}

void mat4d_adjugate_body(const mat4d *src, mat4d *dst) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4d_adjugate_evex(src, dst);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4d_adjugate_avx(src, dst);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::adjugate<LanesD2>(src->m, dst->m);
#else
  adj4<double>(src, dst);
#endif
}

void mat4f_invert_body(const mat4f *src, mat4f *dst) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4f_invert_evex(src, dst);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4f_invert_avx(src, dst);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::invert<LanesF, refused<float>>(src->m, dst->m);
#else
  invert4<float>(src, dst);
#endif
}

void mat4d_invert_body(const mat4d *src, mat4d *dst) {
#if KALU7_MAT4_EVEX
  if (fp_env::evex_available()) return mat4d_invert_evex(src, dst);
#endif
#if KALU7_MAT4_AVX
  if (mat4_avx_available()) return mat4d_invert_avx(src, dst);
#endif
#if KALU7_MAT4_SSE2
  lanes_sse2::invert<LanesD2, refused<double>>(src->m, dst->m);
#else
  invert4<double>(src, dst);
#endif
}

}  // namespace kalu7_math

using kalu7_math::in_default_env;

extern "C" {

float mat2f_determinant(float a, float b, float c, float d) {
  return in_default_env<&det2<float>>(a, b, c, d);
}
double mat2d_determinant(double a, double b, double c, double d) {
  return in_default_env<&det2<double>>(a, b, c, d);
}

float mat3f_determinant(const mat3f *m) { return in_default_env<&det3<float, mat3f>>(m); }
double mat3d_determinant(const mat3d *m) { return in_default_env<&det3<double, mat3d>>(m); }
float mat4f_determinant(const mat4f *m) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4f_determinant_evex(m);
#endif
  return in_default_env<&kalu7_math::mat4f_determinant_body>(m);
}
double mat4d_determinant(const mat4d *m) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4d_determinant_evex(m);
#endif
  return in_default_env<&kalu7_math::mat4d_determinant_body>(m);
}

void mat3f_adjugate(const mat3f *src, mat3f *dst) { in_default_env<&adj3<float, mat3f>>(src, dst); }
void mat3d_adjugate(const mat3d *src, mat3d *dst) { in_default_env<&adj3<double, mat3d>>(src, dst); }
void mat4f_adjugate(const mat4f *src, mat4f *dst) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4f_adjugate_evex(src, dst);
#endif
  in_default_env<&kalu7_math::mat4f_adjugate_body>(src, dst);
}
void mat4d_adjugate(const mat4d *src, mat4d *dst) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4d_adjugate_evex(src, dst);
#endif
  in_default_env<&kalu7_math::mat4d_adjugate_body>(src, dst);
}

void mat3f_invert(const mat3f *src, mat3f *dst) { in_default_env<&invert3<float, mat3f>>(src, dst); }
void mat3d_invert(const mat3d *src, mat3d *dst) { in_default_env<&invert3<double, mat3d>>(src, dst); }
void mat4f_invert(const mat4f *src, mat4f *dst) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4f_invert_evex(src, dst);
#endif
  in_default_env<&kalu7_math::mat4f_invert_body>(src, dst);
}
void mat4d_invert(const mat4d *src, mat4d *dst) {
#if KALU7_MAT4_EVEX
  if (kalu7_math::fp_env::evex_available()) return kalu7_math::mat4d_invert_evex(src, dst);
#endif
  in_default_env<&kalu7_math::mat4d_invert_body>(src, dst);
}

}  // extern "C"
