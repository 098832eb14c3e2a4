// The geometry library against the closest GLM operation, per call over
// arrays of inputs, both compiled with the same flags (contraction off).
//
// Each pair also reports how far the two results agree, measured once over
// the same inputs outside the timed loop: `agree_pct`, the share of output
// values that are bit for bit the same, and `max_ulp`, the largest distance
// in units in the last place. The library stores matrices row by row and GLM
// column by column, so the same bytes are one matrix to us and its transpose
// to GLM; each pair below is set up so that both compute the same matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>

// cglm's SSE2 4x4 product and inverse, for the packed paths' comparison
// (column-major float matrices, like GLM's).
#include <cglm/cglm.h>

#include <kalu7/math/channel.h>
#include <kalu7/math/elementary.h>
#include <kalu7/math/euler.h>
#include <kalu7/math/inverse.h>
#include <kalu7/math/matrix.h>
#include <kalu7/math/quaternion.h>
#include <kalu7/math/rotation.h>

// Private headers of the library: the bodies of a few public functions, to
// measure the cost of the environment test on their own.
#include "elementary_paths.h"
#include "fp_env.h"
#include "mat4_simd.h"
#include "unguarded.h"

namespace {

constexpr size_t kCount = 1024;  // inputs per array, small enough to stay in L1/L2

// ---- where the arrays live -----------------------------------------------------

// Every array a timed loop reads or writes starts at a fixed place within a
// 4 KiB page, chosen by its role, so that a result does not depend on where
// the allocator happened to put the arrays. A store whose address matches a
// later load's in its low 12 bits makes the processor hold the load back (4K
// aliasing): with the product's output one cache line past its second operand
// modulo 4096, a call's store and the next call's loads collided and the
// matrix product varied by 40% between processes of one binary. The places
// are a quarter page apart. Arrays of one role share its place (no loop uses
// two of them), so the two sides of a pair run over the same layout.
enum class Place : size_t {
  first_input = 0x000,
  second_input = 0x400,
  second_output = 0x800,
  output = 0xC00,
};

constexpr size_t kPage = 4096;
constexpr size_t kLine = 64;

// No place shares its offset with another or starts within eight cache lines
// past it (modulo a page), in either order: the loads of the next few calls
// never meet the low address bits of a store still in flight.
constexpr bool places_far_apart() {
  constexpr Place all[] = {Place::first_input, Place::second_input, Place::second_output, Place::output};
  for (Place a : all) {
    if (static_cast<size_t>(a) % kLine != 0 || static_cast<size_t>(a) >= kPage) return false;
    for (Place b : all) {
      const size_t past = (static_cast<size_t>(b) + kPage - static_cast<size_t>(a)) % kPage;
      if (a != b && past <= 8 * kLine) return false;
    }
  }
  return true;
}
static_assert(places_far_apart(), "two array places within eight cache lines of each other");

// Serves each block from its own page-aligned allocation, at its place's
// offset into the first page. The place travels with copies and rebinding, so
// an array converted from another (GLM's view of our inputs) is put where its
// original is.
template <typename T>
class PlacedAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= kLine, "a place is only a cache line aligned");

  // Implicit, so that `Array<T> a{Place::first_input}` says where a lives.
  PlacedAllocator(Place place) : offset_(static_cast<size_t>(place)) {}
  template <typename U>
  PlacedAllocator(const PlacedAllocator<U> &other) : offset_(other.offset()) {}

  size_t offset() const { return offset_; }

  T *allocate(size_t n) {
    if (n > (SIZE_MAX - 2 * kPage) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = (offset_ + n * sizeof(T) + kPage - 1) / kPage * kPage;
    void *base = std::aligned_alloc(kPage, bytes);
    if (base == nullptr) throw std::bad_alloc();
    return static_cast<T *>(static_cast<void *>(static_cast<unsigned char *>(base) + offset_));
  }
  void deallocate(T *p, size_t) noexcept { std::free(static_cast<unsigned char *>(static_cast<void *>(p)) - offset_); }

  // A block goes back through an allocator of the same place only.
  template <typename U>
  bool operator==(const PlacedAllocator<U> &other) const {
    return offset_ == other.offset();
  }
  template <typename U>
  bool operator!=(const PlacedAllocator<U> &other) const {
    return offset_ != other.offset();
  }

 private:
  size_t offset_;
};

template <typename T>
using Array = std::vector<T, PlacedAllocator<T>>;

// ---- inputs -----------------------------------------------------------------

std::mt19937 &rng() {
  static std::mt19937 r(20240607u);
  return r;
}
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng()); }

template <typename M, typename T, int N>
M random_matrix() {
  M m;
  // Entries in [-1, 1] with a heavier diagonal: well conditioned, so no
  // inverse is refused and the comparison sees real results.
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) m.m[N * i + j] = static_cast<T>(uniform(-1, 1)) + (i == j ? T(3) : T(0));
  }
  return m;
}

quatf random_unit_quat() {
  quatf q;
  for (float &c : q.v) c = uniform(-1, 1);
  quatf n;
  quatf_normalize(&q, &n);
  return n;
}

struct Inputs {
  Array<mat4f> m4f_a{Place::first_input}, m4f_b{Place::second_input};
  Array<mat4d> m4d_a{Place::first_input}, m4d_b{Place::second_input};
  Array<mat3f> m3f{Place::first_input};
  Array<quatf> qa{Place::first_input}, qb{Place::second_input};
  Array<mat3f> rot3{Place::first_input};  // rotation matrices, for mat3f_to_quatf
  Array<euler_angles> euler0{Place::first_input};
  Array<mat4f> rot4{Place::first_input};  // rotation matrices, for mat4f_to_euler
  Array<vec3d> hpb{Place::first_input};
  Array<vec3f> points{Place::second_input};
  Array<float> channels{Place::first_input};
  Array<uint8_t> codes{Place::first_input};
};

const Inputs &inputs() {
  static const Inputs in = [] {
    Inputs r;
    for (size_t i = 0; i < kCount; ++i) {
      r.m4f_a.push_back(random_matrix<mat4f, float, 4>());
      r.m4f_b.push_back(random_matrix<mat4f, float, 4>());
      r.m4d_a.push_back(random_matrix<mat4d, double, 4>());
      r.m4d_b.push_back(random_matrix<mat4d, double, 4>());
      r.m3f.push_back(random_matrix<mat3f, float, 3>());
      r.qa.push_back(random_unit_quat());
      r.qb.push_back(random_unit_quat());
      mat3f m3;
      quatf_to_mat3f(&r.qa.back(), &m3);
      r.rot3.push_back(m3);
      r.euler0.push_back(euler_angles_make(uniform(-3.1f, 3.1f), uniform(-1.5f, 1.5f), uniform(-3.1f, 3.1f), 0));
      mat4f m4;
      euler_to_mat4f(&r.euler0.back(), &m4);
      r.rot4.push_back(m4);
      r.hpb.push_back(vec3d{{uniform(-3.1f, 3.1f), uniform(-1.5f, 1.5f), uniform(-3.1f, 3.1f)}});
      r.points.push_back(vec3f{{uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)}});
      r.channels.push_back(uniform(-0.1f, 1.1f));
      r.codes.push_back(static_cast<uint8_t>(i & 0xFF));
    }
    // Inputs next to every tie of the 8-bit rounding, where the two
    // conversions would be the first to part.
    for (int c = 0; c < 255 && c < static_cast<int>(kCount); ++c) r.channels[static_cast<size_t>(c)] = (c + 0.5f) / 255.0f;
    return r;
  }();
  return in;
}

// GLM views of the same bytes.
glm::mat4 glm_of(const mat4f &m) { return glm::make_mat4(m.m); }
glm::dmat4 glm_of(const mat4d &m) { return glm::make_mat4(m.m); }
glm::mat3 glm_of(const mat3f &m) { return glm::make_mat3(m.m); }
glm::quat glm_of(const quatf &q) { return glm::quat(q.v[3], q.v[0], q.v[1], q.v[2]); }  // (w, x, y, z)

// ---- agreement ----------------------------------------------------------------

// Distance in units in the last place, through the ordered integer image of
// the bit patterns (so -0 and +0 are one apart: their bits differ).
template <typename T>
double ulp_distance(T a, T b) {
  using I = std::conditional_t<sizeof(T) == 4, int32_t, int64_t>;
  I ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : HUGE_VAL;
  const I sign = std::numeric_limits<I>::min();
  const double oa = ia < 0 ? -static_cast<double>(ia & ~sign) - 1 : static_cast<double>(ia);
  const double ob = ib < 0 ? -static_cast<double>(ib & ~sign) - 1 : static_cast<double>(ib);
  return std::fabs(oa - ob);
}

struct Agreement {
  size_t values = 0;
  size_t same = 0;
  double max_ulp = 0;
  double max_abs = 0;

  template <typename T>
  void add(T ours, T theirs) {
    ++values;
    if (std::memcmp(&ours, &theirs, sizeof ours) == 0) ++same;
    const double u = ulp_distance(ours, theirs);
    if (u > max_ulp) max_ulp = u;
    const double d = std::fabs(static_cast<double>(ours) - static_cast<double>(theirs));
    if (d > max_abs) max_abs = d;
  }
  void add_code(uint32_t ours, uint32_t theirs) {
    ++values;
    if (ours == theirs) ++same;
    const double d = std::fabs(static_cast<double>(ours) - static_cast<double>(theirs));
    if (d > max_ulp) max_ulp = d;
    if (d > max_abs) max_abs = d;
  }
  void report(benchmark::State &state) const {
    state.counters["agree_pct"] = values ? 100.0 * static_cast<double>(same) / static_cast<double>(values) : 0;
    state.counters["max_ulp"] = max_ulp;
    state.counters["max_abs"] = max_abs;
  }
};

// ---- timing -------------------------------------------------------------------

// Runs body(i) for every input index per iteration and reports per-call
// figures (items are calls). Kept out of line so that scripts/bench.sh can
// count the instructions of the timed loop alone with callgrind.
template <typename Body>
__attribute__((noinline)) void time_calls(benchmark::State &state, Body body) {
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) body(i);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}

// The results of the timed loops, one array per type and place.
template <typename T, Place P = Place::output>
Array<T> &scratch() {
  static Array<T> v(kCount, PlacedAllocator<T>(P));
  return v;
}

// ---- the pairs -----------------------------------------------------------------

// mat4f_mul: out = a*b row by row is, read column by column, B'*A'. GLM sums
// the same four products in the same order, so the bits agree except where
// the library's accumulation from +0 turns a -0 sum into +0.
void mat4f_mul_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { mat4f_mul(&in.m4f_a[i], &in.m4f_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat4f_mul_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  // GLM's copies sit where the originals do (their allocators carry the place).
  Array<glm::mat4> a(in.m4f_a.get_allocator()), b(in.m4f_b.get_allocator());
  for (size_t i = 0; i < kCount; ++i) {
    a.push_back(glm_of(in.m4f_a[i]));
    b.push_back(glm_of(in.m4f_b[i]));
  }
  auto &out = scratch<glm::mat4>();
  time_calls(state, [&](size_t i) { out[i] = b[i] * a[i]; });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat4f ours;
    mat4f_mul(&in.m4f_a[i], &in.m4f_b[i], &ours);
    for (int k = 0; k < 16; ++k) ag.add(ours.m[k], glm::value_ptr(out[i])[k]);
  }
  ag.report(state);
}

void mat4d_mul_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4d>();
  time_calls(state, [&](size_t i) { mat4d_mul(&in.m4d_a[i], &in.m4d_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat4d_mul_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::dmat4> a(in.m4d_a.get_allocator()), b(in.m4d_b.get_allocator());
  for (size_t i = 0; i < kCount; ++i) {
    a.push_back(glm_of(in.m4d_a[i]));
    b.push_back(glm_of(in.m4d_b[i]));
  }
  auto &out = scratch<glm::dmat4>();
  time_calls(state, [&](size_t i) { out[i] = b[i] * a[i]; });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat4d ours;
    mat4d_mul(&in.m4d_a[i], &in.m4d_b[i], &ours);
    for (int k = 0; k < 16; ++k) ag.add(ours.m[k], glm::value_ptr(out[i])[k]);
  }
  ag.report(state);
}

// The 4x4 products and inverses also run their bodies without the
// environment test ("body"), and cglm's SSE2 code on the same bytes
// ("cglm", floats only: cglm has no doubles). cglm sums the products of the
// product in another order and inverts with its own cofactor grouping, so
// its bits differ too.
struct alignas(16) CglmMat {
  mat4 m;
};

Array<CglmMat> cglm_of(const Array<mat4f> &v) {
  Array<CglmMat> r(v.size(), v.get_allocator());
  for (size_t i = 0; i < v.size(); ++i) std::memcpy(r[i].m, v[i].m, sizeof v[i].m);
  return r;
}

void mat4f_mul_body(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { kalu7_math::mat4f_mul_body(&in.m4f_a[i], &in.m4f_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat4d_mul_body(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4d>();
  time_calls(state, [&](size_t i) { kalu7_math::mat4d_mul_body(&in.m4d_a[i], &in.m4d_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat4f_mul_cglm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<CglmMat> a = cglm_of(in.m4f_a), b = cglm_of(in.m4f_b);
  auto &out = scratch<CglmMat>();
  time_calls(state, [&](size_t i) { glm_mat4_mul_sse2(b[i].m, a[i].m, out[i].m); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat4f ours;
    mat4f_mul(&in.m4f_a[i], &in.m4f_b[i], &ours);
    for (int k = 0; k < 16; ++k) ag.add(ours.m[k], out[i].m[k / 4][k % 4]);
  }
  ag.report(state);
}

// The inverse of the transpose is the transpose of the inverse, so the
// bytes match again. GLM groups its cofactor sums differently and
// multiplies by a reciprocal taken from a dot product, so the last bits
// differ; it also has no refusal threshold.
template <typename M, typename G, typename Invert>
void invert_ours(benchmark::State &state, const Array<M> &src, Invert invert) {
  auto &out = scratch<M>();
  time_calls(state, [&](size_t i) { invert(&src[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
template <typename M, typename G, typename Invert>
void invert_glm(benchmark::State &state, const Array<M> &src, Invert invert) {
  Array<G> g(src.get_allocator());
  for (const M &m : src) g.push_back(glm_of(m));
  auto &out = scratch<G>();
  time_calls(state, [&](size_t i) { out[i] = glm::inverse(g[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    M ours;
    invert(&src[i], &ours);
    for (int k = 0; k < 16; ++k) ag.add(ours.m[k], glm::value_ptr(out[i])[k]);
  }
  ag.report(state);
}
void mat4f_invert_body(benchmark::State &s) {
  invert_ours<mat4f, glm::mat4>(s, inputs().m4f_a, kalu7_math::mat4f_invert_body);
}
void mat4d_invert_body(benchmark::State &s) {
  invert_ours<mat4d, glm::dmat4>(s, inputs().m4d_a, kalu7_math::mat4d_invert_body);
}
void mat4f_invert_cglm(benchmark::State &state) {
  const Array<mat4f> &src = inputs().m4f_a;
  Array<CglmMat> g = cglm_of(src);
  auto &out = scratch<CglmMat>();
  time_calls(state, [&](size_t i) { glm_mat4_inv_sse2(g[i].m, out[i].m); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat4f ours;
    mat4f_invert(&src[i], &ours);
    for (int k = 0; k < 16; ++k) ag.add(ours.m[k], out[i].m[k / 4][k % 4]);
  }
  ag.report(state);
}
void mat4f_invert_ours(benchmark::State &s) { invert_ours<mat4f, glm::mat4>(s, inputs().m4f_a, mat4f_invert); }
void mat4f_invert_glm(benchmark::State &s) { invert_glm<mat4f, glm::mat4>(s, inputs().m4f_a, mat4f_invert); }
void mat4d_invert_ours(benchmark::State &s) { invert_ours<mat4d, glm::dmat4>(s, inputs().m4d_a, mat4d_invert); }
void mat4d_invert_glm(benchmark::State &s) { invert_glm<mat4d, glm::dmat4>(s, inputs().m4d_a, mat4d_invert); }

// The library expands along the first row, GLM (on the transposed bytes)
// along the first column: the same value in exact arithmetic, rounded
// differently.
void mat3f_determinant_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<float>();
  time_calls(state, [&](size_t i) { out[i] = mat3f_determinant(&in.m3f[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat3f_determinant_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::mat3> g(in.m3f.get_allocator());
  for (const mat3f &m : in.m3f) g.push_back(glm_of(m));
  auto &out = scratch<float>();
  time_calls(state, [&](size_t i) { out[i] = glm::determinant(g[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) ag.add(mat3f_determinant(&in.m3f[i]), out[i]);
  ag.report(state);
}

// The same Hamilton product, term for term: the bits agree.
void quatf_mul_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<quatf>();
  time_calls(state, [&](size_t i) { quatf_mul(&in.qa[i], &in.qb[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void quatf_mul_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::quat> a(in.qa.get_allocator()), b(in.qb.get_allocator());
  for (size_t i = 0; i < kCount; ++i) {
    a.push_back(glm_of(in.qa[i]));
    b.push_back(glm_of(in.qb[i]));
  }
  auto &out = scratch<glm::quat>();
  time_calls(state, [&](size_t i) { out[i] = a[i] * b[i]; });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    quatf ours;
    quatf_mul(&in.qa[i], &in.qb[i], &ours);
    ag.add(ours.v[0], out[i].x);
    ag.add(ours.v[1], out[i].y);
    ag.add(ours.v[2], out[i].z);
    ag.add(ours.v[3], out[i].w);
  }
  ag.report(state);
}

// The library scales by 2/|q|^2 (any non-zero multiple gives the same
// matrix), GLM takes q as unit length and doubles the products: the same
// matrix for a unit q, rounded differently.
void quatf_to_mat3f_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat3f>();
  time_calls(state, [&](size_t i) { quatf_to_mat3f(&in.qa[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void quatf_to_mat3f_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::quat> q(in.qa.get_allocator());
  for (const quatf &x : in.qa) q.push_back(glm_of(x));
  auto &out = scratch<glm::mat3>();
  time_calls(state, [&](size_t i) { out[i] = glm::mat3_cast(q[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat3f ours;
    quatf_to_mat3f(&in.qa[i], &ours);
    // GLM's column c, row r is our row r, column c.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) ag.add(ours.m[3 * r + c], out[i][c][r]);
    }
  }
  ag.report(state);
}

// Both take the root from the trace or the largest diagonal element, but
// GLM picks the branch by the largest of four and divides where the library
// multiplies by a reciprocal; the sign of the result may differ (q and -q
// are one rotation), so signs are aligned on w before comparing.
void mat3f_to_quatf_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<quatf>();
  time_calls(state, [&](size_t i) { mat3f_to_quatf(&in.rot3[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat3f_to_quatf_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::mat3> g(in.rot3.get_allocator());
  for (const mat3f &m : in.rot3) g.push_back(glm::transpose(glm_of(m)));  // column c of GLM = our column c
  auto &out = scratch<glm::quat>();
  time_calls(state, [&](size_t i) { out[i] = glm::quat_cast(g[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    quatf ours;
    mat3f_to_quatf(&in.rot3[i], &ours);
    glm::quat t = out[i];
    if ((t.w < 0) != (ours.v[3] < 0)) t = -t;
    ag.add(ours.v[0], t.x);
    ag.add(ours.v[1], t.y);
    ag.add(ours.v[2], t.z);
    ag.add(ours.v[3], t.w);
  }
  ag.report(state);
}

// Order 0 (X, Y, Z about static axes) is M = Rz(z) * Ry(y) * Rx(x), GLM's
// eulerAngleZYX(z, y, x). GLM takes sines and cosines in float, the library
// in double rounded to float, and the products are grouped differently.
void euler_to_mat4f_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { euler_to_mat4f(&in.euler0[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void euler_to_mat4f_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<glm::mat4>();
  time_calls(state, [&](size_t i) {
    const float *a = in.euler0[i].v;
    out[i] = glm::eulerAngleZYX(a[2], a[1], a[0]);
  });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    mat4f ours;
    euler_to_mat4f(&in.euler0[i], &ours);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) ag.add(ours.m[4 * r + c], out[i][c][r]);
    }
  }
  ag.report(state);
}

// Order 0 to a quaternion against GLM's quaternion from Euler angles, which
// builds the same rotation Rz(z) * Ry(y) * Rx(x) from the half angles' sines
// and cosines (in float) with the products in another order.
void euler_to_quatf_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<quatf>();
  time_calls(state, [&](size_t i) { euler_to_quatf(&in.euler0[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void euler_to_quatf_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<glm::quat>();
  time_calls(state, [&](size_t i) {
    const float *a = in.euler0[i].v;
    out[i] = glm::quat(glm::vec3(a[0], a[1], a[2]));
  });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    quatf ours;
    euler_to_quatf(&in.euler0[i], &ours);
    ag.add(ours.v[0], out[i].x);
    ag.add(ours.v[1], out[i].y);
    ag.add(ours.v[2], out[i].z);
    ag.add(ours.v[3], out[i].w);
  }
  ag.report(state);
}

// The way back, order 0 against extractEulerAngleZYX.
void mat4f_to_euler_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<euler_angles>();
  time_calls(state, [&](size_t i) { mat4f_to_euler(&in.rot4[i], 0, &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void mat4f_to_euler_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  Array<glm::mat4> g(in.rot4.get_allocator());
  for (const mat4f &m : in.rot4) g.push_back(glm::transpose(glm_of(m)));
  auto &out = scratch<glm::vec3>();
  time_calls(state, [&](size_t i) { glm::extractEulerAngleZYX(g[i], out[i].z, out[i].y, out[i].x); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    euler_angles ours;
    mat4f_to_euler(&in.rot4[i], 0, &ours);
    for (int k = 0; k < 3; ++k) ag.add(ours.v[k], out[i][k]);
  }
  ag.report(state);
}

// Heading, pitch and bank are order 17, Ry(h) * Rx(p) * Rz(b): GLM's
// yawPitchRoll, applied to the point. The library takes the angles in
// double; GLM is given them rounded to float.
void vec3f_rotate_hpb_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<vec3f>();
  time_calls(state, [&](size_t i) {
    out[i] = in.points[i];
    vec3f_rotate_hpb(&in.hpb[i], &out[i]);
  });
  benchmark::DoNotOptimize(out.data());
}
void vec3f_rotate_hpb_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<glm::vec3>();
  time_calls(state, [&](size_t i) {
    const double *a = in.hpb[i].v;
    const glm::mat4 m = glm::yawPitchRoll(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
    const float *p = in.points[i].v;
    out[i] = glm::vec3(m * glm::vec4(p[0], p[1], p[2], 0.0f));
  });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) {
    vec3f ours = in.points[i];
    vec3f_rotate_hpb(&in.hpb[i], &ours);
    for (int k = 0; k < 3; ++k) ag.add(ours.v[k], out[i][k]);
  }
  ag.report(state);
}

// packUnorm1x8 clamps and rounds half away from zero; the library rounds
// p + 0.5 down, so the two can part only where p + 0.5 itself rounds.
void channel_to_u8_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<uint32_t>();
  time_calls(state, [&](size_t i) { out[i] = channel_to_u8(in.channels[i]); });
  benchmark::DoNotOptimize(out.data());
}
void channel_to_u8_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<uint32_t>();
  time_calls(state, [&](size_t i) { out[i] = glm::packUnorm1x8(in.channels[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) ag.add_code(channel_to_u8(in.channels[i]), out[i]);
  ag.report(state);
}

// unpackUnorm1x8 multiplies by a rounded 1/255, the library divides by 255.
void u8_to_channel_ours(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<float>();
  time_calls(state, [&](size_t i) { out[i] = u8_to_channel(in.codes[i]); });
  benchmark::DoNotOptimize(out.data());
}
void u8_to_channel_glm(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<float>();
  time_calls(state, [&](size_t i) { out[i] = glm::unpackUnorm1x8(in.codes[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) ag.add(u8_to_channel(in.codes[i]), out[i]);
  ag.report(state);
}

// ---- the correctly rounded elementary functions against the C library --------

// Argument mixes as the geometry library meets them (angles within a turn or
// two, ratios, cosines) and one wide mix for the argument reduction.
struct ElementaryInputs {
  Array<double> angles{Place::first_input};  // uniform in [-2 pi, 2 pi]
  Array<double> wide{Place::first_input};    // |x| log-uniform in [2^-4, 2^30], both signs
  Array<double> slopes{Place::first_input};  // |x| log-uniform in [2^-10, 2^10], both signs
  Array<double> unit{Place::first_input};    // uniform in [-1, 1]
  Array<double> ys{Place::first_input}, xs{Place::second_input};  // uniform in [-1, 1]: points around the origin
};

const ElementaryInputs &elementary_inputs() {
  static const ElementaryInputs in = [] {
    ElementaryInputs r;
    std::mt19937_64 g(20251212u);
    std::uniform_real_distribution<double> u(-1.0, 1.0), e(-4.0, 30.0), s(-10.0, 10.0);
    for (size_t i = 0; i < kCount; ++i) {
      r.angles.push_back(2 * M_PI * u(g));
      const double we = e(g), ws = u(g), se = s(g), ss = u(g);  // drawn in a fixed order
      r.wide.push_back(std::copysign(std::exp2(we), ws));
      r.slopes.push_back(std::copysign(std::exp2(se), ss));
      r.unit.push_back(u(g));
      r.ys.push_back(u(g));
      r.xs.push_back(u(g));
    }
    return r;
  }();
  return in;
}

// Times one function over a mix; the C library's side also reports how many
// of its results have the correctly rounded bits (agree_pct against kalu7_cr_*).
template <typename F>
void elementary_one(benchmark::State &state, const Array<double> &x, F f) {
  auto &out = scratch<double>();
  time_calls(state, [&](size_t i) { out[i] = f(x[i]); });
  benchmark::DoNotOptimize(out.data());
}

template <typename F, typename G>
void elementary_agreement(benchmark::State &state, const Array<double> &x, F libm, G cr) {
  Agreement ag;
  for (double v : x) ag.add(cr(v), libm(v));
  ag.report(state);
}

double libm_sin(double x) { return std::sin(x); }
double libm_cos(double x) { return std::cos(x); }
double libm_atan(double x) { return std::atan(x); }
double libm_acos(double x) { return std::acos(x); }

#define KALU7_ELEMENTARY_ONE(name, mix, crf, libmf)                                                      \
  void name##_cr(benchmark::State &state) { elementary_one(state, elementary_inputs().mix, crf); }     \
  void name##_libm(benchmark::State &state) {                                                           \
    elementary_one(state, elementary_inputs().mix, libmf);                                              \
    elementary_agreement(state, elementary_inputs().mix, libmf, crf);                                   \
  }

KALU7_ELEMENTARY_ONE(kalu7_cr_sin, angles, kalu7_cr_sin, libm_sin)
KALU7_ELEMENTARY_ONE(kalu7_cr_sin_wide, wide, kalu7_cr_sin, libm_sin)
KALU7_ELEMENTARY_ONE(kalu7_cr_cos, angles, kalu7_cr_cos, libm_cos)
KALU7_ELEMENTARY_ONE(kalu7_cr_cos_wide, wide, kalu7_cr_cos, libm_cos)
KALU7_ELEMENTARY_ONE(kalu7_cr_atan, slopes, kalu7_cr_atan, libm_atan)
KALU7_ELEMENTARY_ONE(kalu7_cr_acos, unit, kalu7_cr_acos, libm_acos)

// sincos: both results per call; the C library's side is its sincos.
void kalu7_cr_sincos_cr(benchmark::State &state) {
  const auto &x = elementary_inputs().angles;
  auto &s = scratch<double>();
  auto &c = scratch<float, Place::second_output>();  // any second array: only the work matters
  time_calls(state, [&](size_t i) {
    double sv, cv;
    kalu7_cr_sincos(x[i], &sv, &cv);
    s[i] = sv;
    c[i] = static_cast<float>(cv);
  });
  benchmark::DoNotOptimize(s.data());
  benchmark::DoNotOptimize(c.data());
}
void kalu7_cr_sincos_libm(benchmark::State &state) {
  const auto &x = elementary_inputs().angles;
  auto &s = scratch<double>();
  auto &c = scratch<float, Place::second_output>();
  time_calls(state, [&](size_t i) {
    double sv, cv;
    ::sincos(x[i], &sv, &cv);
    s[i] = sv;
    c[i] = static_cast<float>(cv);
  });
  benchmark::DoNotOptimize(s.data());
  benchmark::DoNotOptimize(c.data());
  Agreement ag;
  for (double v : x) {
    double sv, cv;
    kalu7_cr_sincos(v, &sv, &cv);
    ag.add(sv, std::sin(v));
    ag.add(cv, std::cos(v));
  }
  ag.report(state);
}

// Latency: each call's argument waits for the previous call's result
// (x[i] + 0 * y, which the compiler may not fold: y could be infinite or a
// NaN), so the calls run one after another instead of overlapping. The
// argument is x[i] itself (the product is a zero, and no x[i] is -0).
template <typename F>
void elementary_chain(benchmark::State &state, const Array<double> &x, F f) {
  double y = 0;
  time_calls(state, [&](size_t i) { y = f(x[i] + 0.0 * y); });
  benchmark::DoNotOptimize(y);
}

void sincos_cr_sum(double x, double *s, double *c) { kalu7_cr_sincos(x, s, c); }
void sincos_libm_sum(double x, double *s, double *c) { ::sincos(x, s, c); }
template <void (*SinCos)(double, double *, double *)>
double sincos_sum(double x) {
  double s, c;
  SinCos(x, &s, &c);
  return s + c;
}

void kalu7_cr_sin_chain_cr(benchmark::State &state) { elementary_chain(state, elementary_inputs().angles, kalu7_cr_sin); }
void kalu7_cr_sin_chain_libm(benchmark::State &state) { elementary_chain(state, elementary_inputs().angles, libm_sin); }
void kalu7_cr_cos_chain_cr(benchmark::State &state) { elementary_chain(state, elementary_inputs().angles, kalu7_cr_cos); }
void kalu7_cr_cos_chain_libm(benchmark::State &state) { elementary_chain(state, elementary_inputs().angles, libm_cos); }
void kalu7_cr_sincos_chain_cr(benchmark::State &state) {
  elementary_chain(state, elementary_inputs().angles, sincos_sum<sincos_cr_sum>);
}
void kalu7_cr_sincos_chain_libm(benchmark::State &state) {
  elementary_chain(state, elementary_inputs().angles, sincos_sum<sincos_libm_sum>);
}
void kalu7_cr_atan_chain_cr(benchmark::State &state) { elementary_chain(state, elementary_inputs().slopes, kalu7_cr_atan); }
void kalu7_cr_atan_chain_libm(benchmark::State &state) { elementary_chain(state, elementary_inputs().slopes, libm_atan); }
void kalu7_cr_acos_chain_cr(benchmark::State &state) { elementary_chain(state, elementary_inputs().unit, kalu7_cr_acos); }
void kalu7_cr_acos_chain_libm(benchmark::State &state) { elementary_chain(state, elementary_inputs().unit, libm_acos); }
// atan2's chain runs through y; x is the mix's own.
template <typename F>
void atan2_chain(benchmark::State &state, F f) {
  const ElementaryInputs &in = elementary_inputs();
  double r = 0;
  time_calls(state, [&](size_t i) { r = f(in.ys[i] + 0.0 * r, in.xs[i]); });
  benchmark::DoNotOptimize(r);
}
double libm_atan2(double y, double x) { return std::atan2(y, x); }
void kalu7_cr_atan2_chain_cr(benchmark::State &state) { atan2_chain(state, kalu7_cr_atan2); }
void kalu7_cr_atan2_chain_libm(benchmark::State &state) { atan2_chain(state, libm_atan2); }

// Without FMA: the library's portable path, as the public functions run it on
// a processor without FMA (the environment test, then the body), against the
// C library with its own FMA path turned off. That is the process's
// environment: these rows exist only in a run under
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA (scripts/bench.sh makes one).
bool libm_fma_off() {
  const char *t = std::getenv("GLIBC_TUNABLES");
  return t && std::strstr(t, "-FMA") && std::strstr(t, "-AVX2");
}
double sin_portable_public(double x) { return kalu7_math::in_default_env<&kalu7_elem::sin_portable>(x); }
double cos_portable_public(double x) { return kalu7_math::in_default_env<&kalu7_elem::cos_portable>(x); }
void sincos_portable_public(double x, double *s, double *c) {
  kalu7_math::in_default_env<&kalu7_elem::sincos_portable>(x, s, c);
}
double atan_portable_public(double x) { return kalu7_math::in_default_env<&kalu7_elem::atan_portable>(x); }
double acos_portable_public(double x) { return kalu7_math::in_default_env<&kalu7_elem::acos_portable>(x); }
double atan2_portable_public(double y, double x) {
  return kalu7_math::in_default_env<&kalu7_elem::atan2_portable>(y, x);
}

template <typename F, typename G>
void register_nofma(const char *op, const Array<double> &(*mix)(), F cr, G libm) {
  const std::string name = std::string("math/") + op + "_nofma/";
  benchmark::RegisterBenchmark((name + "cr").c_str(), [=](benchmark::State &state) { elementary_one(state, mix(), cr); });
  benchmark::RegisterBenchmark((name + "libm").c_str(),
                               [=](benchmark::State &state) { elementary_one(state, mix(), libm); });
}
const Array<double> &angles_mix() { return elementary_inputs().angles; }
const Array<double> &wide_mix() { return elementary_inputs().wide; }
const Array<double> &slopes_mix() { return elementary_inputs().slopes; }
const Array<double> &unit_mix() { return elementary_inputs().unit; }

const bool nofma_registered = [] {
  if (!libm_fma_off()) return false;
  register_nofma("kalu7_cr_sin", angles_mix, sin_portable_public, libm_sin);
  register_nofma("kalu7_cr_sin_wide", wide_mix, sin_portable_public, libm_sin);
  register_nofma("kalu7_cr_cos", angles_mix, cos_portable_public, libm_cos);
  register_nofma("kalu7_cr_cos_wide", wide_mix, cos_portable_public, libm_cos);
  register_nofma("kalu7_cr_sincos", angles_mix, sincos_sum<sincos_portable_public>, sincos_sum<sincos_libm_sum>);
  register_nofma("kalu7_cr_atan", slopes_mix, atan_portable_public, libm_atan);
  register_nofma("kalu7_cr_acos", unit_mix, acos_portable_public, libm_acos);
  benchmark::RegisterBenchmark("math/kalu7_cr_atan2_nofma/cr", [](benchmark::State &state) {
    const ElementaryInputs &in = elementary_inputs();
    auto &out = scratch<double>();
    time_calls(state, [&](size_t i) { out[i] = atan2_portable_public(in.ys[i], in.xs[i]); });
    benchmark::DoNotOptimize(out.data());
  });
  benchmark::RegisterBenchmark("math/kalu7_cr_atan2_nofma/libm", [](benchmark::State &state) {
    const ElementaryInputs &in = elementary_inputs();
    auto &out = scratch<double>();
    time_calls(state, [&](size_t i) { out[i] = std::atan2(in.ys[i], in.xs[i]); });
    benchmark::DoNotOptimize(out.data());
  });
  return true;
}();

void kalu7_cr_atan2_cr(benchmark::State &state) {
  const ElementaryInputs &in = elementary_inputs();
  auto &out = scratch<double>();
  time_calls(state, [&](size_t i) { out[i] = kalu7_cr_atan2(in.ys[i], in.xs[i]); });
  benchmark::DoNotOptimize(out.data());
}
void kalu7_cr_atan2_libm(benchmark::State &state) {
  const ElementaryInputs &in = elementary_inputs();
  auto &out = scratch<double>();
  time_calls(state, [&](size_t i) { out[i] = std::atan2(in.ys[i], in.xs[i]); });
  benchmark::DoNotOptimize(out.data());
  Agreement ag;
  for (size_t i = 0; i < kCount; ++i) ag.add(kalu7_cr_atan2(in.ys[i], in.xs[i]), out[i]);
  ag.report(state);
}

// ---- the environment test ---------------------------------------------------
// Every public function first tests the caller's floating-point environment
// and, when it is the default one, runs its body directly (math/fp_env.h).
// "public" is the function as callers see it; "body" is the same body called
// without the test, so the ratio of the two is the test's cost per call.
void guard_mat4f_mul_public(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { mat4f_mul(&in.m4f_a[i], &in.m4f_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_mat4f_mul_body(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { kalu7_math::mat4f_mul_body(&in.m4f_a[i], &in.m4f_b[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_quatf_mul_public(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<quatf>();
  time_calls(state, [&](size_t i) { quatf_mul(&in.qa[i], &in.qb[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_quatf_mul_body(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<quatf>();
  time_calls(state, [&](size_t i) { kalu7_math::quatf_mul_body(&in.qa[i], &in.qb[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_euler_to_mat4f_public(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { euler_to_mat4f(&in.euler0[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_euler_to_mat4f_body(benchmark::State &state) {
  const Inputs &in = inputs();
  auto &out = scratch<mat4f>();
  time_calls(state, [&](size_t i) { kalu7_math::euler_to_mat4f_body(&in.euler0[i], &out[i]); });
  benchmark::DoNotOptimize(out.data());
}
void guard_kalu7_cr_sin_public(benchmark::State &state) { elementary_one(state, elementary_inputs().angles, kalu7_cr_sin); }
void guard_kalu7_cr_sin_body(benchmark::State &state) {
  elementary_one(state, elementary_inputs().angles, kalu7_elem::sin_unguarded);
}

#define KALU7_GUARD(op)                                         \
  BENCHMARK(guard_##op##_public)->Name("math/guard_" #op "/public"); \
  BENCHMARK(guard_##op##_body)->Name("math/guard_" #op "/body")

KALU7_GUARD(mat4f_mul);
KALU7_GUARD(quatf_mul);
KALU7_GUARD(euler_to_mat4f);
KALU7_GUARD(kalu7_cr_sin);

#define KALU7_ELEMENTARY(op)                        \
  BENCHMARK(op##_cr)->Name("math/" #op "/cr"); \
  BENCHMARK(op##_libm)->Name("math/" #op "/libm")

KALU7_ELEMENTARY(kalu7_cr_sin);
KALU7_ELEMENTARY(kalu7_cr_sin_wide);
KALU7_ELEMENTARY(kalu7_cr_cos);
KALU7_ELEMENTARY(kalu7_cr_cos_wide);
KALU7_ELEMENTARY(kalu7_cr_sincos);
KALU7_ELEMENTARY(kalu7_cr_sin_chain);
KALU7_ELEMENTARY(kalu7_cr_cos_chain);
KALU7_ELEMENTARY(kalu7_cr_sincos_chain);
KALU7_ELEMENTARY(kalu7_cr_atan);
KALU7_ELEMENTARY(kalu7_cr_atan2);
KALU7_ELEMENTARY(kalu7_cr_acos);
KALU7_ELEMENTARY(kalu7_cr_atan_chain);
KALU7_ELEMENTARY(kalu7_cr_atan2_chain);
KALU7_ELEMENTARY(kalu7_cr_acos_chain);

#define KALU7_PAIR(op)                       \
  BENCHMARK(op##_ours)->Name("math/" #op "/kalu7"); \
  BENCHMARK(op##_glm)->Name("math/" #op "/glm")

// The 4x4 products and inverses: the public function, its body alone, GLM,
// and cglm's SSE2 where it has the operation, in one group.
#define KALU7_MAT4(op)              \
  KALU7_PAIR(op);                   \
  BENCHMARK(op##_body)->Name("math/" #op "/body")

KALU7_MAT4(mat4f_mul);
BENCHMARK(mat4f_mul_cglm)->Name("math/mat4f_mul/cglm");
KALU7_MAT4(mat4d_mul);
KALU7_MAT4(mat4f_invert);
BENCHMARK(mat4f_invert_cglm)->Name("math/mat4f_invert/cglm");
KALU7_MAT4(mat4d_invert);
KALU7_PAIR(mat3f_determinant);
KALU7_PAIR(quatf_mul);
KALU7_PAIR(quatf_to_mat3f);
KALU7_PAIR(mat3f_to_quatf);
KALU7_PAIR(euler_to_mat4f);
KALU7_PAIR(euler_to_quatf);
KALU7_PAIR(mat4f_to_euler);
KALU7_PAIR(vec3f_rotate_hpb);
KALU7_PAIR(channel_to_u8);
KALU7_PAIR(u8_to_channel);

}  // namespace

BENCHMARK_MAIN();
