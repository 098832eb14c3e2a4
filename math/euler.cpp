#include "fp_check.h"  // first: contraction off for everything below

#include <kalu7/math/euler.h>

#include "elementary_float.h"
#include "elementary_sincos_lanes.h"
#include "fp_env.h"
#include "unguarded.h"
#include "trig.h"

#include <cstdint>
#include <utility>

namespace {

constexpr int INNER_AXIS[4] = {0, 1, 2, 0};
constexpr int NEXT_AXIS[4] = {1, 2, 0, 1};

}  // namespace

extern "C" {
const int EULER_INNER_AXIS[4] = {INNER_AXIS[0], INNER_AXIS[1], INNER_AXIS[2], INNER_AXIS[3]};
const int EULER_NEXT_AXIS[4] = {NEXT_AXIS[0], NEXT_AXIS[1], NEXT_AXIS[2], NEXT_AXIS[3]};
const float EULER_GIMBAL_EPSILON = 0x1p-19f;
}

namespace {

using kalu7_math::atan2_f;
using kalu7_math::sincos3_f;
using kalu7_math::sqrt_f;

// The decoded order code: frame, repetition, parity and the three axes, and
// for the conversion to a matrix the positions 4r + c of its nine rotation
// elements (r, c) in the order ii, ij, ik, ji, jj, jk, ki, kj, kk.
struct euler_order {
  unsigned char f, s, n;
  unsigned char i, j, k;
  unsigned char at[9];
  unsigned char pad;  // sixteen bytes a row
};

constexpr euler_order decode_bits(unsigned bits) {
  euler_order o{};
  o.f = static_cast<unsigned char>(bits & 1u);
  o.s = static_cast<unsigned char>((bits >> 1) & 1u);
  o.n = static_cast<unsigned char>((bits >> 2) & 1u);
  const int i = INNER_AXIS[(bits >> 3) & 3u];
  const int ax[3] = {i, NEXT_AXIS[i + o.n], NEXT_AXIS[i + 1 - o.n]};
  o.i = static_cast<unsigned char>(ax[0]);
  o.j = static_cast<unsigned char>(ax[1]);
  o.k = static_cast<unsigned char>(ax[2]);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) o.at[3 * r + c] = static_cast<unsigned char>(4 * ax[r] + ax[c]);
  }
  return o;
}

// All 32 codes decoded once, at compile time: decoding is one table read.
struct order_table {
  euler_order o[32];
  constexpr order_table() : o() {
    for (unsigned b = 0; b < 32; ++b) o[b] = decode_bits(b);
  }
};
constexpr order_table ORDERS;

// Only the low five bits count, read in two's complement: going through
// the unsigned type keeps -1 at 31 (a signed remainder would give -1 and
// index the axis table out of bounds).
inline const euler_order &decode(std::int64_t code) {
  return ORDERS.o[static_cast<std::uint64_t>(code) & 31u];
}

// The order code held as a float at position W, truncated toward zero.
// Converting a float outside the 64-bit range (or a NaN or an infinity) to
// an integer is undefined, so those read as 0; every float of 2^28 or more
// is a multiple of 32 anyway, so in-range large values read as 0 as well.
inline std::int64_t code_from_float(float w) {
  if (w >= -0x1p63f && w < 0x1p63f) return static_cast<std::int64_t>(w);
  return 0;
}

inline float &el(mat4f *m, int r, int c) { return m->m[4 * r + c]; }
inline float el(const mat4f *m, int r, int c) { return m->m[4 * r + c]; }

// The nine rotation elements of the angle matrix, in the order ii, ij, ik,
// ji, jj, jk, ki, kj, kk, from the record's angles read at positions ax, ay
// and az.
struct rotation_elements {
  float e[9];
};

// The nine elements from the sines and cosines of the (exchanged and
// negated) angles.
inline rotation_elements rotation_from(const euler_order &o, float si, float sj, float sh, float ci, float cj,
                                       float ch) {
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  rotation_elements r;
  float *e = r.e;
  if (o.s) {
    e[0] = cj;
    e[1] = sj * si;
    e[2] = sj * ci;
    e[3] = sj * sh;
    e[4] = (-cj) * ss + cc;
    e[5] = (-cj) * cs - sc;
    e[6] = (-sj) * ch;
    e[7] = cj * sc + cs;
    e[8] = cj * cc - ss;
  } else {
    e[0] = cj * ch;
    e[1] = sj * sc - cs;
    e[2] = sj * cc + ss;
    e[3] = cj * sh;
    e[4] = sj * ss + cc;
    e[5] = sj * cs - sc;
    e[6] = -sj;
    e[7] = cj * si;
    e[8] = cj * ci;
  }
  return r;
}

inline rotation_elements angle_matrix(const euler_order &o, float a, float b, float c) {
  if (o.f) std::swap(a, c);
  if (o.n) {
    a = -a;
    b = -b;
    c = -c;
  }
  float sv[3], cv[3];  // the three angles' sines and cosines, together
  sincos3_f(a, b, c, sv, cv);
  return rotation_from(o, sv[0], sv[1], sv[2], cv[0], cv[1], cv[2]);
}

// euler_to_mat4f when the axis variables are set otherwise than as
// initialised: the writes of the formulas, in their order, into a zeroed
// matrix, so that a later write wins where two positions meet.
[[gnu::noinline]] void euler_to_mat4f_any_axes(const euler_angles *angles, mat4f *m) {
  const int ax = AXIS_X, ay = AXIS_Y, az = AXIS_Z, aw = AXIS_W;
  const euler_order &o = decode(code_from_float(angles->v[aw]));
  const rotation_elements r = angle_matrix(o, angles->v[ax], angles->v[ay], angles->v[az]);
  mat4f t = {};
  for (int n = 0; n < 9; ++n) t.m[o.at[n]] = r.e[n];
  el(&t, ax, aw) = 0.0f;
  el(&t, ay, aw) = 0.0f;
  el(&t, az, aw) = 0.0f;
  el(&t, aw, ax) = 0.0f;
  el(&t, aw, ay) = 0.0f;
  el(&t, aw, az) = 0.0f;
  el(&t, aw, aw) = 1.0f;
  *m = t;
}

#if defined(KALU7_ELEM_SINCOS_LANES)
// euler_to_mat4f with the axis variables as initialised, the three angles'
// sines and cosines in the lanes L, inlined: the record's positions are
// fixed, the nine elements fill rows and columns 0 to 2, row and column 3
// hold (0, 0, 0, 1), no position is written twice, and so each element
// goes straight to its place. The same operations as angle_matrix, with the
// floats taken from the lanes' registers.
template <typename L>
inline void euler_to_mat4f_lanes(const euler_angles *angles, mat4f *m) {
  const euler_order &o = decode(code_from_float(angles->v[3]));
  float a = angles->v[0], b = angles->v[1], c = angles->v[2];
  if (o.f) std::swap(a, c);
  if (o.n) {
    a = -a;
    b = -b;
    c = -c;
  }
  __m128 vs, vc;
  const unsigned done = kalu7_elem::sincos3_lanes<L>(static_cast<double>(a), static_cast<double>(b),
                                                     static_cast<double>(c), &vs, &vc);
  if (__builtin_expect(done != 63u, 0)) {
    // A lane the rounding test left undecided (or an angle outside the
    // shortcut's domain): the whole conversion again the scalar way, which
    // gives the same bits and keeps this path free of a call in the middle.
    euler_to_mat4f_any_axes(angles, m);
    return;
  }
  const float si = _mm_cvtss_f32(vs), sj = _mm_cvtss_f32(_mm_shuffle_ps(vs, vs, 1)),
              sh = _mm_cvtss_f32(_mm_movehl_ps(vs, vs));
  const float ci = _mm_cvtss_f32(vc), cj = _mm_cvtss_f32(_mm_shuffle_ps(vc, vc, 1)),
              ch = _mm_cvtss_f32(_mm_movehl_ps(vc, vc));
  const rotation_elements r = rotation_from(o, si, sj, sh, ci, cj, ch);
  float *out = m->m;
  out[o.at[0]] = r.e[0];
  out[o.at[1]] = r.e[1];
  out[o.at[2]] = r.e[2];
  out[o.at[3]] = r.e[3];
  out[o.at[4]] = r.e[4];
  out[o.at[5]] = r.e[5];
  out[o.at[6]] = r.e[6];
  out[o.at[7]] = r.e[7];
  out[o.at[8]] = r.e[8];
  out[3] = 0.0f;
  out[7] = 0.0f;
  out[11] = 0.0f;
  out[12] = 0.0f;
  out[13] = 0.0f;
  out[14] = 0.0f;
  out[15] = 1.0f;
}

[[gnu::noinline]] void euler_to_mat4f_sse2(const euler_angles *angles, mat4f *m) {
  euler_to_mat4f_lanes<kalu7_elem::sse2_lanes>(angles, m);
}

#if defined(KALU7_ELEM_SINCOS_AVX)
#pragma GCC push_options
#pragma GCC target("avx")
// The same compiled for AVX, for processors that have it (flatten: all of
// it inlined here, so compiled for AVX too).
[[gnu::flatten, gnu::noinline]] void euler_to_mat4f_avx(const euler_angles *angles, mat4f *m) {
  euler_to_mat4f_lanes<kalu7_elem::avx_lanes>(angles, m);
}
#pragma GCC pop_options
#endif
#endif

// The quaternion from the sines and cosines of the half angles, its
// components at the positions the axis variables give.
inline void quat_from(const euler_order &o, float si, float sj, float sh, float ci, float cj, float ch, quatf *q) {
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  // Indexed by axis number; four entries so that any axis position of the
  // output record stays inside the array.
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float w;
  if (o.s) {
    v[o.i] = cj * (cs + sc);
    v[o.j] = sj * (cc + ss);
    v[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    v[o.i] = cj * sc - sj * cs;
    v[o.j] = cj * ss + sj * cc;
    v[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (o.n) v[o.j] = -v[o.j];
  q->v[AXIS_W] = w;
  q->v[AXIS_X] = v[AXIS_X];
  q->v[AXIS_Y] = v[AXIS_Y];
  q->v[AXIS_Z] = v[AXIS_Z];
}

// euler_to_quatf for any setting of the axis variables, the sines and
// cosines through sincos3_f.
[[gnu::noinline]] void euler_to_quatf_any_axes(const euler_angles *angles, quatf *q) {
  const euler_order &o = decode(code_from_float(angles->v[AXIS_W]));
  float a = angles->v[AXIS_X], b = angles->v[AXIS_Y], c = angles->v[AXIS_Z];
  if (o.f) std::swap(a, c);
  if (o.n) b = -b;
  const float ti = a * 0.5f, tj = b * 0.5f, th = c * 0.5f;
  float sv[3], cv[3];  // the three half angles' sines and cosines, together
  sincos3_f(ti, tj, th, sv, cv);
  quat_from(o, sv[0], sv[1], sv[2], cv[0], cv[1], cv[2], q);
}

#if defined(KALU7_ELEM_SINCOS_LANES)
// euler_to_quatf with the axis variables as initialised and the half
// angles' sines and cosines in the lanes L, inlined; an undecided lane
// redoes the conversion as euler_to_quatf_any_axes, with the same bits.
template <typename L>
inline void euler_to_quatf_lanes(const euler_angles *angles, quatf *q) {
  const euler_order &o = decode(code_from_float(angles->v[3]));
  float a = angles->v[0], b = angles->v[1], c = angles->v[2];
  if (o.f) std::swap(a, c);
  if (o.n) b = -b;
  const float ti = a * 0.5f, tj = b * 0.5f, th = c * 0.5f;
  __m128 vs, vc;
  const unsigned done = kalu7_elem::sincos3_lanes<L>(static_cast<double>(ti), static_cast<double>(tj),
                                                     static_cast<double>(th), &vs, &vc);
  if (__builtin_expect(done != 63u, 0)) {
    euler_to_quatf_any_axes(angles, q);
    return;
  }
  quat_from(o, _mm_cvtss_f32(vs), _mm_cvtss_f32(_mm_shuffle_ps(vs, vs, 1)), _mm_cvtss_f32(_mm_movehl_ps(vs, vs)),
            _mm_cvtss_f32(vc), _mm_cvtss_f32(_mm_shuffle_ps(vc, vc, 1)), _mm_cvtss_f32(_mm_movehl_ps(vc, vc)), q);
}

[[gnu::noinline]] void euler_to_quatf_sse2(const euler_angles *angles, quatf *q) {
  euler_to_quatf_lanes<kalu7_elem::sse2_lanes>(angles, q);
}

#if defined(KALU7_ELEM_SINCOS_AVX)
#pragma GCC push_options
#pragma GCC target("avx")
[[gnu::flatten, gnu::noinline]] void euler_to_quatf_avx(const euler_angles *angles, quatf *q) {
  euler_to_quatf_lanes<kalu7_elem::avx_lanes>(angles, q);
}
#pragma GCC pop_options
#endif
#endif

// Whether the axis variables are as initialised, the layout the lanes'
// paths assume.
inline bool default_axes() { return AXIS_X == 0 && AXIS_Y == 1 && AXIS_Z == 2 && AXIS_W == 3; }

// The conversions without the AVX-512 path: the lanes where the axis
// variables are as initialised, the formulas in their written order
// otherwise. They compute as the environment says, so they run in the
// default one.
void euler_to_quatf_plain(const euler_angles *angles, quatf *q) {
  if (!default_axes()) {
    euler_to_quatf_any_axes(angles, q);
    return;
  }
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (kalu7_elem::has_avx()) {
    euler_to_quatf_avx(angles, q);
    return;
  }
#endif
#if defined(KALU7_ELEM_SINCOS_LANES)
  euler_to_quatf_sse2(angles, q);
#else
  euler_to_quatf_any_axes(angles, q);
#endif
}

void euler_to_mat4f_plain(const euler_angles *angles, mat4f *m) {
  if (!default_axes()) {
    euler_to_mat4f_any_axes(angles, m);
    return;
  }
#if defined(KALU7_ELEM_SINCOS_AVX)
  if (kalu7_elem::has_avx()) {
    euler_to_mat4f_avx(angles, m);
    return;
  }
#endif
#if defined(KALU7_ELEM_SINCOS_LANES)
  euler_to_mat4f_sse2(angles, m);
#else
  euler_to_mat4f_any_axes(angles, m);
#endif
}

#if KALU7_FP_ENV_EVEX && defined(KALU7_ELEM_SINCOS_EVEX)
#define KALU7_EULER_EVEX 1
// With AVX-512 the conversions need no environment of their own: every
// rounding operation below names its rounding ({rn-sae}, fp_env.h), and the
// rest are loads, permutes, bit operations and the store.
//
// The record's angles go into the eight lanes of sincos3_lanes_evex as they
// stand (halved for the quaternion), so that the lanes need not wait for
// the order code; the order's exchange of a and c and its negation come
// after, in the choice of lanes. That gives the bits of the other paths,
// which exchange and negate first, because the lanes are odd in the sine
// and even in the cosine to the bit: each operation rounds to nearest,
// which commutes with negation; kd of -x is -kd (the rounding sum's ties go
// to even on either side); the table's rows k and 256 - k hold negated
// sines and equal cosines (its two zero sines, rows 0 and 128, are +0 both,
// but they are only ever added to a non-zero term, as r is never 0 in the
// band); below 2^-27 the sine is x itself; and the rounding test looks at
// |y| and exchanges its two bounds. (The tests check this for every float
// of the band.)
//
// The sines and cosines, the constants +0 and 1 and the four products of
// the outer angles that both formulas share go into one register W of
// floats (lanes below), the same for every order; each output position p
// then takes X[p] * Y[p] + Z[p] with X, Y and Z picked from W and its
// negation by the order's index rows. That is the written formula's one
// product and one sum or difference (a - b as a + -b, and a negated factor
// for a negated product: the same bits), with 1 as the second factor and
// -0 as the term where the formula has none (x * 1 and x + -0 are x,
// zeros' signs included); a position outside the rotation takes
// 0 * 1 + -0 = +0, and (3, 3) takes 1 * 1 + -0. The order's exchange of a
// and c and its negations are in the rows too: a negated angle's sine is
// the negated sine, and a product of it the negated product, exactly.
//
// Lanes of W: the sines and cosines of the record's angles a, b, c, their
// products ca cc, ca sc, sa cc and sa sc, then +0 and 1; and the order's
// symbols, each a lane of W or of its negation (+ W_NEG).
enum : unsigned char { W_SA, W_SB, W_SC, W_CA, W_CB, W_CC, W_CACC, W_CASC, W_SACC, W_SASC, W_ZERO, W_ONE, W_NEG = 16 };
enum : unsigned char { SI, SJ, SH, CI, CJ, CH, CC, CS, SC, SS, ZERO, ONE, NEG = 16 };
constexpr unsigned char NZ = NEG + ZERO;  // -0

struct evex_term {
  unsigned char x, y, z;
};
// rotation_from's nine formulas as terms, for s = 0 and s = 1.
constexpr evex_term MAT_TERMS[2][9] = {
    {{CJ, CH, NZ}, {SJ, SC, NEG + CS}, {SJ, CC, SS}, {CJ, SH, NZ}, {SJ, SS, CC}, {SJ, CS, NEG + SC},
     {NEG + SJ, ONE, NZ}, {CJ, SI, NZ}, {CJ, CI, NZ}},
    {{CJ, ONE, NZ}, {SJ, SI, NZ}, {SJ, CI, NZ}, {SJ, SH, NZ}, {NEG + CJ, SS, CC}, {NEG + CJ, CS, NEG + SC},
     {NEG + SJ, CH, NZ}, {CJ, SC, CS}, {CJ, CC, NEG + SS}},
};
// quat_from's components in the order i, j, k, w as {X1, Y1, Z1, X2, Y2}:
// X1 * (Y1 + Z1) + X2 * Y2, which is its a * (b + c) with X2 * Y2 = -0 * 1,
// or its a * b + c * d (a difference with a negated factor) with Z1 = -0.
constexpr unsigned char QUAT_TERMS[2][4][5] = {
    {{CJ, SC, NZ, NEG + SJ, CS}, {CJ, SS, NZ, SJ, CC}, {CJ, CS, NZ, NEG + SJ, SC}, {CJ, CC, NZ, SJ, SS}},
    {{CJ, CS, SC, NZ, ONE}, {SJ, CC, SS, NZ, ONE}, {SJ, CS, NEG + SC, NZ, ONE}, {CJ, CC, NEG + SS, NZ, ONE}},
};

// A symbol's index into W and its negation for the order. With a and c
// exchanged, ci ch is cc ca, the product ca cc (a product's operands
// commute, bit for bit), ci sh is cc sa, the product sa cc, and si ch is
// sc ca, the product ca sc. Negated angles negate their sines (all three for
// the matrix, b alone for the quaternion) and the products with one such
// sine.
constexpr int w_index(const euler_order &o, bool quat, unsigned char symbol) {
  const bool neg_outer = o.n && !quat, neg_b = o.n;
  const unsigned char sym = symbol & 15u;
  int lane = 0;
  bool neg = (symbol & NEG) != 0;
  switch (sym) {
    case SI: lane = o.f ? W_SC : W_SA; neg ^= neg_outer; break;
    case SJ: lane = W_SB; neg ^= neg_b; break;
    case SH: lane = o.f ? W_SA : W_SC; neg ^= neg_outer; break;
    case CI: lane = o.f ? W_CC : W_CA; break;
    case CJ: lane = W_CB; break;
    case CH: lane = o.f ? W_CA : W_CC; break;
    case CC: lane = W_CACC; break;
    case CS: lane = o.f ? W_SACC : W_CASC; neg ^= neg_outer; break;
    case SC: lane = o.f ? W_CASC : W_SACC; neg ^= neg_outer; break;
    case SS: lane = W_SASC; break;
    case ZERO: lane = W_ZERO; break;
    default: lane = W_ONE; break;
  }
  return lane + (neg ? W_NEG : 0);
}

// The matrix's index rows X, Y, Z by position.
struct evex_mat_rows {
  alignas(64) int r[3][16];
};
// The quaternion's rows X1, Y1, Z1, X2, Y2 by component, and its parity and
// axis j (quat_from negates component j for odd parity).
struct evex_quat_rows {
  alignas(64) int r[5][16];
  int n, j;
};

constexpr evex_mat_rows evex_mat(unsigned bits) {
  const euler_order o = decode_bits(bits);
  evex_mat_rows m{};
  for (int p = 0; p < 16; ++p) {
    m.r[0][p] = p == 15 ? W_ONE : W_ZERO;
    m.r[1][p] = W_ONE;
    m.r[2][p] = W_NEG + W_ZERO;
  }
  for (int n = 0; n < 9; ++n) {
    const evex_term t = MAT_TERMS[o.s][n];
    m.r[0][o.at[n]] = w_index(o, false, t.x);
    m.r[1][o.at[n]] = w_index(o, false, t.y);
    m.r[2][o.at[n]] = w_index(o, false, t.z);
  }
  return m;
}

constexpr evex_quat_rows evex_quat(unsigned bits) {
  const euler_order o = decode_bits(bits);
  evex_quat_rows q{};
  q.n = o.n;
  q.j = o.j;
  const int at[4] = {o.i, o.j, o.k, 3};
  for (int t = 0; t < 5; ++t) {
    for (int n = 0; n < 4; ++n) q.r[t][at[n]] = w_index(o, true, QUAT_TERMS[o.s][n][t]);
  }
  return q;
}

struct evex_tables {
  evex_mat_rows mat[32];
  evex_quat_rows quat[32];
  constexpr evex_tables() : mat(), quat() {
    for (unsigned b = 0; b < 32; ++b) {
      mat[b] = evex_mat(b);
      quat[b] = evex_quat(b);
    }
  }
};
constexpr evex_tables EVEX_ROWS;

KALU7_EVEX_WARNINGS_OFF
using kalu7_elem::sincos3_lanes_evex;
using kalu7_math::in_default_env;

// The order code at position 3 truncated toward zero with exceptions
// suppressed, its low five bits; NaN, infinities and values beyond the
// 64-bit range give the integer 2^63, whose low bits read as code 0, as
// code_from_float reads them.
[[gnu::always_inline, gnu::target("avx512f")]] inline unsigned evex_code(const euler_angles *angles) {
  const long long code = _mm_cvtt_roundss_si64(_mm_load_ss(angles->v + 3), _MM_FROUND_NO_EXC);
  return static_cast<unsigned>(static_cast<unsigned long long>(code) & 31u);
}

// W from the record's angles (times 0.5 for the quaternion); whether every
// angle's sine and cosine was decided and subnormals are kept (else the
// answer must come from the other path).
[[gnu::always_inline, gnu::target("avx512f")]] inline bool evex_w(const euler_angles *angles, bool half, __m512 *w) {
  // (a, b, c, code) twice; the code's lanes are not looked at.
  __m512 in = _mm512_castps256_ps512(_mm256_broadcast_ps(reinterpret_cast<const __m128 *>(angles->v)));
  if (half) in = _mm512_mul_round_ps(in, _mm512_set1_ps(0.5f), KALU7_EVEX_RN);
  __m256 f;  // sa sb sc - ca cb cc -
  const __mmask8 done = sincos3_lanes_evex(_mm512_cvt_roundps_pd(_mm512_castps512_ps256(in), _MM_FROUND_NO_EXC), &f);
  const __m512 v = _mm512_castps256_ps512(f);
  const __m512 consts = _mm512_setr_ps(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f);
  const __m512 lhs =
      _mm512_permutex2var_ps(v, _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 4, 4, 0, 0, 16, 17, 16, 16, 16, 16), consts);
  const __m512 rhs =
      _mm512_permutex2var_ps(v, _mm512_setr_epi32(17, 17, 17, 17, 17, 17, 6, 2, 6, 2, 17, 17, 17, 17, 17, 17), consts);
  *w = _mm512_mul_round_ps(lhs, rhs, KALU7_EVEX_RN);
  return (done & 0x77) == 0x77 && kalu7_math::fp_env::subnormals_kept();
}

[[gnu::always_inline, gnu::target("avx512f")]] inline __m512 negated(__m512 w) {
  return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(w), _mm512_set1_epi32(INT32_MIN)));
}

[[gnu::always_inline, gnu::target("avx512f")]] inline __m512 pick(__m512 w, const int *row, __m512 wn) {
  return _mm512_permutex2var_ps(w, _mm512_load_si512(row), wn);
}

// Entered where fp_env::evex_available() and the axis variables are as
// initialised; a lane the rounding test leaves undecided, or flush-to-zero
// or denormals-are-zero set, sends the call to the other path.
[[gnu::target("avx512f"), gnu::noinline]] void euler_to_mat4f_evex(const euler_angles *angles, mat4f *m) {
  const evex_mat_rows &o = EVEX_ROWS.mat[evex_code(angles)];
  __m512 w;
  if (__builtin_expect(!evex_w(angles, false, &w), 0)) return in_default_env<&euler_to_mat4f_plain>(angles, m);
  const __m512 wn = negated(w);
  const __m512 x = pick(w, o.r[0], wn), y = pick(w, o.r[1], wn), z = pick(w, o.r[2], wn);
  _mm512_storeu_ps(m->m, _mm512_add_round_ps(_mm512_mul_round_ps(x, y, KALU7_EVEX_RN), z, KALU7_EVEX_RN));
}

// The same for the quaternion.
[[gnu::target("avx512f"), gnu::noinline]] void euler_to_quatf_evex(const euler_angles *angles, quatf *q) {
  const evex_quat_rows &o = EVEX_ROWS.quat[evex_code(angles)];
  __m512 w;
  if (__builtin_expect(!evex_w(angles, true, &w), 0)) return in_default_env<&euler_to_quatf_plain>(angles, q);
  const __m512 wn = negated(w);
  const __m512 x1 = pick(w, o.r[0], wn), y1 = pick(w, o.r[1], wn), z1 = pick(w, o.r[2], wn);
  const __m512 x2 = pick(w, o.r[3], wn), y2 = pick(w, o.r[4], wn);
  const __m512 r = _mm512_add_round_ps(
      _mm512_mul_round_ps(x1, _mm512_add_round_ps(y1, z1, KALU7_EVEX_RN), KALU7_EVEX_RN),
      _mm512_mul_round_ps(x2, y2, KALU7_EVEX_RN), KALU7_EVEX_RN);
  const __m128i flip = _mm_and_si128(_mm_set1_epi32(static_cast<int>(static_cast<unsigned>(o.n) << 31)),
                                     _mm_cmpeq_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(o.j)));
  _mm_storeu_ps(q->v, _mm_castsi128_ps(_mm_xor_si128(_mm_castps_si128(_mm512_castps512_ps128(r)), flip)));
}
KALU7_EVEX_WARNINGS_ON
#endif
// The bodies of the public functions, unguarded; the public entry points at
// the end run them in the default floating-point environment.

// The order's conversion to float rounds beyond 2^24, in the current
// rounding direction.
euler_angles euler_angles_make_body(float x, float y, float z, int order) {
  euler_angles e;
  e.v[0] = x;
  e.v[1] = y;
  e.v[2] = z;
  e.v[3] = static_cast<float>(order);
  return e;
}

}  // namespace

namespace kalu7_math {

void euler_to_quatf_body(const euler_angles *angles, quatf *q) {
#if KALU7_EULER_EVEX
  if (kalu7_math::fp_env::evex_available() && default_axes()) return euler_to_quatf_evex(angles, q);
#endif
  euler_to_quatf_plain(angles, q);
}

void euler_to_mat4f_body(const euler_angles *angles, mat4f *m) {
#if KALU7_EULER_EVEX
  if (kalu7_math::fp_env::evex_available() && default_axes()) return euler_to_mat4f_evex(angles, m);
#endif
  euler_to_mat4f_plain(angles, m);
}

void mat4f_to_euler_body(const mat4f *m, int order, euler_angles *angles) {
  const euler_order &o = decode(order);
  const int i = o.i, j = o.j, k = o.k;
  float x, y, z;
  if (o.s) {
    const float sy = sqrt_f(el(m, i, j) * el(m, i, j) + el(m, i, k) * el(m, i, k));
    if (sy > EULER_GIMBAL_EPSILON) {
      x = atan2_f(el(m, i, j), el(m, i, k));
      y = atan2_f(sy, el(m, i, i));
      z = atan2_f(el(m, j, i), -el(m, k, i));
    } else {
      // Gimbal lock: only the combined outer rotation is determined; it
      // all goes into x.
      x = atan2_f(-el(m, j, k), el(m, j, j));
      y = atan2_f(sy, el(m, i, i));
      z = 0.0f;
    }
  } else {
    const float cy = sqrt_f(el(m, i, i) * el(m, i, i) + el(m, j, i) * el(m, j, i));
    if (cy > EULER_GIMBAL_EPSILON) {
      x = atan2_f(el(m, k, j), el(m, k, k));
      y = atan2_f(-el(m, k, i), cy);
      z = atan2_f(el(m, j, i), el(m, i, i));
    } else {
      x = atan2_f(-el(m, j, k), el(m, j, j));
      y = atan2_f(-el(m, k, i), cy);
      z = 0.0f;
    }
  }
  if (o.n) {
    x = -x;
    y = -y;
    z = -z;
  }
  if (o.f) std::swap(x, z);
  angles->v[AXIS_X] = x;
  angles->v[AXIS_Y] = y;
  angles->v[AXIS_Z] = z;
  angles->v[AXIS_W] = static_cast<float>(order);
}

void quatf_to_euler_body(const quatf *q, int order, euler_angles *angles) {
  const float x = q->v[AXIS_X], y = q->v[AXIS_Y], z = q->v[AXIS_Z], w = q->v[AXIS_W];
  const float n = ((x * x + y * y) + z * z) + w * w;
  // The division by the squared length makes every non-zero multiple of q
  // give the same angles; zero (or NaN) gives s = 0 and the identity.
  const float s = (n > 0.0f) ? static_cast<float>(2.0 / static_cast<double>(n)) : 0.0f;
  const float xs = x * s, ys = y * s, zs = z * s;
  const float wx = w * xs, wy = w * ys, wz = w * zs;
  const float xx = x * xs, xy = x * ys, xz = x * zs;
  const float yy = y * ys, yz = y * zs, zz = z * zs;
  // The three diagonal differences from 1 are taken in double and rounded.
  auto one_minus = [](float t) { return static_cast<float>(1.0 - static_cast<double>(t)); };
  mat4f m = {};
  el(&m, AXIS_X, AXIS_X) = one_minus(yy + zz);
  el(&m, AXIS_X, AXIS_Y) = xy - wz;
  el(&m, AXIS_X, AXIS_Z) = xz + wy;
  el(&m, AXIS_Y, AXIS_X) = xy + wz;
  el(&m, AXIS_Y, AXIS_Y) = one_minus(xx + zz);
  el(&m, AXIS_Y, AXIS_Z) = yz - wx;
  el(&m, AXIS_Z, AXIS_X) = xz - wy;
  el(&m, AXIS_Z, AXIS_Y) = yz + wx;
  el(&m, AXIS_Z, AXIS_Z) = one_minus(xx + yy);
  el(&m, AXIS_X, AXIS_W) = 0.0f;
  el(&m, AXIS_Y, AXIS_W) = 0.0f;
  el(&m, AXIS_Z, AXIS_W) = 0.0f;
  el(&m, AXIS_W, AXIS_X) = 0.0f;
  el(&m, AXIS_W, AXIS_Y) = 0.0f;
  el(&m, AXIS_W, AXIS_Z) = 0.0f;
  el(&m, AXIS_W, AXIS_W) = 1.0f;
  mat4f_to_euler_body(&m, order, angles);
}

}  // namespace kalu7_math

using kalu7_math::in_default_env;

extern "C" {

euler_angles euler_angles_make(float x, float y, float z, int order) {
  return in_default_env<&euler_angles_make_body>(x, y, z, order);
}
void euler_to_quatf(const euler_angles *angles, quatf *q) {
#if KALU7_EULER_EVEX
  // No environment to set: the AVX-512 path rounds as the default one does.
  if (kalu7_math::fp_env::evex_available() && default_axes()) return euler_to_quatf_evex(angles, q);
#endif
  in_default_env<&kalu7_math::euler_to_quatf_body>(angles, q);
}
void euler_to_mat4f(const euler_angles *angles, mat4f *m) {
#if KALU7_EULER_EVEX
  if (kalu7_math::fp_env::evex_available() && default_axes()) return euler_to_mat4f_evex(angles, m);
#endif
  in_default_env<&kalu7_math::euler_to_mat4f_body>(angles, m);
}
void mat4f_to_euler(const mat4f *m, int order, euler_angles *angles) {
  in_default_env<&kalu7_math::mat4f_to_euler_body>(m, order, angles);
}
void quatf_to_euler(const quatf *q, int order, euler_angles *angles) {
  in_default_env<&kalu7_math::quatf_to_euler_body>(q, order, angles);
}

}  // extern "C"
