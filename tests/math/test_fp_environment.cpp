// Every public geometry operation gives the same bits whatever floating-point
// environment the calling thread has set, and hands the control settings
// back as it found them.
//
// A table of operations (one entry per public function: it draws its inputs
// from a seeded generator, calls the function and appends the output records
// to a byte string) meets a table of environments. Each operation runs once
// in the default environment and once under each other environment with the
// same seed, and the two byte strings must be identical: the same machine
// runs both, so even the bits of a NaN must agree. Only the call itself runs
// in the environment under test; drawing the inputs and keeping the outputs
// happen in the default one. After every call the control settings must be
// those set before it (status flags may have been raised).
//
// The environments are the ones a processor offers: on x86 the MXCSR's
// rounding control, flush to zero, denormals are zero and exception masks;
// on aarch64 the FPCR's rounding mode, flush to zero, default NaN and trap
// enables; elsewhere only the rounding directions of <cfenv>.
#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <kalu7/math/channel.h>
#include <kalu7/math/euler.h>
#include <kalu7/math/inverse.h>
#include <kalu7/math/matrix.h>
#include <kalu7/math/quaternion.h>
#include <kalu7/math/rotation.h>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#define KALU7_TEST_MXCSR 1
#include <xmmintrin.h>
#elif defined(__aarch64__)
#define KALU7_TEST_FPCR 1
#endif

namespace {

// ---- environments -----------------------------------------------------------

struct Env {
  const char *name;
#if KALU7_TEST_MXCSR
  std::uint32_t control;  // the whole MXCSR, status flags clear
#elif KALU7_TEST_FPCR
  std::uint64_t control;  // the whole FPCR
#else
  int control;  // a rounding direction of <cfenv>
#endif
};

#if KALU7_TEST_MXCSR
using Control = std::uint32_t;
constexpr Control DEFAULT_CONTROL = 0x1f80;  // round to nearest, all exceptions masked
constexpr Control FLAGS = 0x3f;
constexpr Control DAZ = 0x0040, FTZ = 0x8000;
constexpr Control DOWN = 0x2000, UP = 0x4000, TOWARD_ZERO = 0x6000;
const Env ENVIRONMENTS[] = {
    {"upward", DEFAULT_CONTROL | UP},
    {"downward", DEFAULT_CONTROL | DOWN},
    {"toward_zero", DEFAULT_CONTROL | TOWARD_ZERO},
    {"ftz", DEFAULT_CONTROL | FTZ},
    {"daz", DEFAULT_CONTROL | DAZ},
    {"ftz_daz", DEFAULT_CONTROL | FTZ | DAZ},
    {"ftz_daz_upward", DEFAULT_CONTROL | FTZ | DAZ | UP},
    {"exceptions_unmasked", 0},
};
void set_control(Control c) { _mm_setcsr(c); }
Control control() { return _mm_getcsr() & ~FLAGS; }
#elif KALU7_TEST_FPCR
using Control = std::uint64_t;
constexpr Control DEFAULT_CONTROL = 0;
constexpr Control UP = Control{1} << 22, DOWN = Control{2} << 22, TOWARD_ZERO = Control{3} << 22;
constexpr Control FZ = Control{1} << 24, DN = Control{1} << 25;
constexpr Control TRAPS = (Control{0x1f} << 8) | (Control{1} << 15);
const Env ENVIRONMENTS[] = {
    {"upward", UP},
    {"downward", DOWN},
    {"toward_zero", TOWARD_ZERO},
    {"fz", FZ},
    {"fz_dn", FZ | DN},
    {"fz_upward", FZ | UP},
    {"traps_enabled", TRAPS},
};
void set_control(Control c) { __asm__ __volatile__("msr fpcr, %0" : : "r"(c) : "memory"); }
Control control() {
  Control c;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(c) : : "memory");
  return c;
}
#else
using Control = int;
constexpr Control DEFAULT_CONTROL = FE_TONEAREST;
const Env ENVIRONMENTS[] = {
#ifdef FE_UPWARD
    {"upward", FE_UPWARD},
#endif
#ifdef FE_DOWNWARD
    {"downward", FE_DOWNWARD},
#endif
#ifdef FE_TOWARDZERO
    {"toward_zero", FE_TOWARDZERO},
#endif
};
void set_control(Control c) { std::fesetround(c); }
Control control() { return std::fegetround(); }
#endif

// The outcome of one run of one operation: its outputs, where each case's
// outputs end, and the first call that did not hand the control settings
// back.
struct Outcome {
  const Env *env = nullptr;  // null: the default environment
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> case_ends;
  int cases = 0;
  int control_case = -1;
  Control control_set = 0, control_after = 0;

  template <typename T>
  void put(const T &x) {
    const auto *p = reinterpret_cast<const unsigned char *>(&x);
    bytes.insert(bytes.end(), p, p + sizeof x);
  }
  void end_case() {
    case_ends.push_back(bytes.size());
    ++cases;
  }
  // f() in the environment of this run; f itself must do no floating-point
  // arithmetic (it only passes the prepared inputs to the function tested).
  template <typename F>
  void call(F &&f) {
    if (env == nullptr) {
      f();
      return;
    }
    Control set, after;
    under(env->control, [](void *p) { (*static_cast<F *>(p))(); }, &f, &set, &after);
    if ((after != set) && control_case < 0) {
      control_case = cases;
      control_set = set;
      control_after = after;
    }
  }

  // Out of line, and the call reached through a volatile pointer, so that
  // nothing of the caller's arithmetic can be moved into the window.
  [[gnu::noinline]] static void under(Control c, void (*thunk)(void *), void *ctx, Control *set,
                                      Control *after) {
    void (*volatile call_it)(void *) = thunk;
    set_control(c);
    *set = control();  // what the processor kept (some trap enables read as 0)
    call_it(ctx);
    *after = control();
    set_control(DEFAULT_CONTROL);
  }
};

// ---- inputs -----------------------------------------------------------------

// Draws inputs of one case. The kind of case cycles with its index: ordinary
// values, ordinary values with special ones mixed in, subnormals, values
// whose products underflow, huge values, wide angles, and every component of
// its own kind.
class Gen {
 public:
  static constexpr int KINDS = 7;
  static constexpr int CASES = 60 * KINDS;

  explicit Gen(std::uint32_t seed) : r_(seed) {}
  void start_case(int i) { kind_ = i % KINDS; }

  float f() { return value<float>(kind_ == KINDS - 1 ? static_cast<int>(below(KINDS - 1)) : kind_); }
  double d() { return value<double>(kind_ == KINDS - 1 ? static_cast<int>(below(KINDS - 1)) : kind_); }

  // An Euler order code: mostly 0..31, now and then one far outside.
  int order() {
    static const int odd[] = {-1, -32, 32, 31, 1 << 24, (1 << 24) + 1, 123456789, INT_MAX, INT_MIN};
    if (below(6) == 0) return odd[below(sizeof odd / sizeof odd[0])];
    return static_cast<int>(below(32));
  }

  // An angle record whose position 3 holds an order code as a float, or now
  // and then a value that is no code at all.
  euler_angles angles() {
    static const float odd[] = {-1.0f, 31.5f, -0.0f, 1e30f, -1e30f, 0x1p63f, INFINITY, NAN, 3e-42f};
    euler_angles e;
    for (int k = 0; k < 3; ++k) e.v[k] = f();
    e.v[3] = below(6) == 0 ? odd[below(sizeof odd / sizeof odd[0])] : static_cast<float>(below(32));
    return e;
  }

  std::uint32_t u32() { return static_cast<std::uint32_t>(r_()); }

  // A record with every component drawn.
  template <typename R>
  R rec() {
    R r;
    fill(r);
    return r;
  }

 private:
  std::uint64_t below(std::uint64_t n) { return static_cast<std::uint64_t>(r_()) % n; }
  template <typename T>
  T uniform(T lo, T hi) {
    return std::uniform_real_distribution<T>(lo, hi)(r_);
  }
  template <typename T>
  T sign(T x) {
    return below(2) ? -x : x;
  }

  template <typename T>
  T special() {
    using L = std::numeric_limits<T>;
    const T table[] = {T(0), -T(0), L::denorm_min(), -L::denorm_min(), L::min(), -L::min(),
                       L::min() / 3, -L::min() / 5, L::max(), -L::max(), L::infinity(),
                       -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(), T(1), T(-1), T(1e30)};
    return table[below(sizeof table / sizeof table[0])];
  }

  template <typename T>
  T value(int kind) {
    using L = std::numeric_limits<T>;
    const int min_exp = L::min_exponent - 1;  // -126, -1022
    switch (kind) {
      case 0:  // ordinary
        return uniform<T>(-4, 4);
      case 1:  // ordinary, a quarter of them special
        return below(4) == 0 ? special<T>() : uniform<T>(-4, 4);
      case 2:  // subnormal, or a normal within a few binades of the subnormals
        if (below(2)) return sign(uniform<T>(0, 1) * L::min());
        return sign(std::ldexp(uniform<T>(1, 2), min_exp + static_cast<int>(below(6))));
      case 3:  // products and squares underflow to subnormals or zero
        return sign(std::ldexp(uniform<T>(1, 2), min_exp / 2 - static_cast<int>(below(L::digits))));
      case 4:  // huge: products overflow, now and then an infinity
        if (below(8) == 0) return sign(L::infinity());
        return sign(std::ldexp(uniform<T>(1, 2), L::max_exponent / 2 + static_cast<int>(below(L::max_exponent / 2))));
      default:  // wide angles, degrees or radians
        return uniform<T>(-400, 400);
    }
  }

  template <typename T, std::size_t N>
  void fill_array(T (&a)[N]) {
    for (T &x : a) x = std::is_same<T, float>::value ? static_cast<T>(f()) : static_cast<T>(d());
  }
  template <typename R>
  auto fill(R &r) -> decltype(fill_array(r.v)) {
    fill_array(r.v);
  }
  template <typename R>
  auto fill(R &r) -> decltype(fill_array(r.m)) {
    fill_array(r.m);
  }

  std::mt19937 r_;
  int kind_ = 0;
};

// ---- the operations ---------------------------------------------------------

struct Operation {
  const char *name;
  void (*run)(Gen &, Outcome &);
};

// The common shapes of the public functions. Every output is first filled
// from the generator too, so an output a function leaves alone (a refused
// inverse, an undefined axis) is compared as well.
template <typename In, typename Out, void (*F)(const In *, Out *)>
void in_out(Gen &g, Outcome &run) {
  const In a = g.rec<In>();
  Out r = g.rec<Out>();
  run.call([&] { F(&a, &r); });
  run.put(r);
}

template <typename A, typename B, typename Out, void (*F)(const A *, const B *, Out *)>
void two_in_out(Gen &g, Outcome &run) {
  const A a = g.rec<A>();
  const B b = g.rec<B>();
  Out r = g.rec<Out>();
  run.call([&] { F(&a, &b, &r); });
  run.put(r);
}

template <typename M, typename R, R (*F)(const M *, const M *)>
void compare(Gen &g, Outcome &run) {
  const M a = g.rec<M>();
  M b = a;
  // Half the cases compare against a nearby matrix, where the tolerance
  // decides.
  const M noise = g.rec<M>();
  if (g.u32() % 2) {
    for (std::size_t k = 0; k < sizeof b.m / sizeof b.m[0]; ++k) b.m[k] = noise.m[k];
  } else {
    for (std::size_t k = 0; k < sizeof b.m / sizeof b.m[0]; ++k) b.m[k] = a.m[k] + noise.m[k] * 1e-7f;
  }
  R r{};
  run.call([&] { r = F(&a, &b); });
  run.put(r);
}

template <typename M, typename T, T (*F)(const M *)>
void determinant(Gen &g, Outcome &run) {
  const M a = g.rec<M>();
  T r{};
  run.call([&] { r = F(&a); });
  run.put(r);
}

template <typename M, typename T, void (*F)(M *, T)>
void scale(Gen &g, Outcome &run) {
  M m = g.rec<M>();
  const T s = std::is_same<T, float>::value ? static_cast<T>(g.f()) : static_cast<T>(g.d());
  run.call([&] { F(&m, s); });
  run.put(m);
}

template <typename M, void (*F)(M *)>
void identity(Gen &g, Outcome &run) {
  M m = g.rec<M>();
  run.call([&] { F(&m); });
  run.put(m);
}

template <typename M, void (*F)(M *, const M *)>
void copy(Gen &g, Outcome &run) {
  const M src = g.rec<M>();
  M dst = g.rec<M>();
  run.call([&] { F(&dst, &src); });
  run.put(dst);
}

template <typename T, T (*F)(T, T, T, T)>
void det2(Gen &g, Outcome &run) {
  T v[4];
  for (T &x : v) x = std::is_same<T, float>::value ? static_cast<T>(g.f()) : static_cast<T>(g.d());
  T r{};
  run.call([&] { r = F(v[0], v[1], v[2], v[3]); });
  run.put(r);
}

template <typename In, typename Out, void (*F)(const In *, int, Out *)>
void with_order(Gen &g, Outcome &run) {
  const In a = g.rec<In>();
  const int order = g.order();
  Out r = g.rec<Out>();
  run.call([&] { F(&a, order, &r); });
  run.put(r);
}

template <typename E, void (*F)(const E *, vec3f *)>
void hpb_point(Gen &g, Outcome &run) {
  const E e = g.rec<E>();
  vec3f p = g.rec<vec3f>();
  run.call([&] { F(&e, &p); });
  run.put(p);
}

template <typename Out, void (*F)(float, const vec3f *, Out *)>
void angle_axis(Gen &g, Outcome &run) {
  const float angle = g.f();
  const vec3f axis = g.rec<vec3f>();
  Out r = g.rec<Out>();
  run.call([&] { F(angle, &axis, &r); });
  run.put(r);
}

template <typename Q, typename T, typename V, void (*F)(const Q *, T *, V *)>
void to_angle_axis(Gen &g, Outcome &run) {
  const Q q = g.rec<Q>();
  T angle = std::is_same<T, float>::value ? static_cast<T>(g.f()) : static_cast<T>(g.d());
  V axis = g.rec<V>();
  run.call([&] { F(&q, &angle, &axis); });
  run.put(angle);
  run.put(axis);
}

template <uint32_t (*F)(float)>
void to_code(Gen &g, Outcome &run) {
  // Half the cases within the channel range, where the rounding decides.
  const float x = g.u32() % 2 ? g.f() : static_cast<float>(g.u32() % 70000) / 65536.0f;
  uint32_t r = 0;
  run.call([&] { r = F(x); });
  run.put(r);
}

template <typename C, float (*F)(C)>
void from_code(Gen &g, Outcome &run) {
  const C v = static_cast<C>(g.u32());
  float r = 0;
  run.call([&] { r = F(v); });
  run.put(r);
}

const Operation OPERATIONS[] = {
    // matrix.h
    {"mat3f_set",
     [](Gen &g, Outcome &run) {
       float e[9];
       for (float &x : e) x = g.f();
       mat3f m;
       run.call([&] { mat3f_set(&m, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]); });
       run.put(m);
     }},
    {"mat3d_set",
     [](Gen &g, Outcome &run) {
       double e[9];
       for (double &x : e) x = g.d();
       mat3d m;
       run.call([&] { mat3d_set(&m, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]); });
       run.put(m);
     }},
    {"mat4f_set",
     [](Gen &g, Outcome &run) {
       float e[16];
       for (float &x : e) x = g.f();
       mat4f m;
       run.call([&] {
         mat4f_set(&m, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13],
                   e[14], e[15]);
       });
       run.put(m);
     }},
    {"mat4d_set",
     [](Gen &g, Outcome &run) {
       double e[16];
       for (double &x : e) x = g.d();
       mat4d m;
       run.call([&] {
         mat4d_set(&m, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13],
                   e[14], e[15]);
       });
       run.put(m);
     }},
    {"mat3f_identity", identity<mat3f, mat3f_identity>},
    {"mat3d_identity", identity<mat3d, mat3d_identity>},
    {"mat4f_identity", identity<mat4f, mat4f_identity>},
    {"mat4d_identity", identity<mat4d, mat4d_identity>},
    {"mat3f_approx_equal", compare<mat3f, int, mat3f_approx_equal>},
    {"mat4f_approx_equal", compare<mat4f, int, mat4f_approx_equal>},
    {"mat3d_approx_equal", compare<mat3d, int, mat3d_approx_equal>},
    {"mat4d_approx_equal", compare<mat4d, int, mat4d_approx_equal>},
    {"mat3f_copy", copy<mat3f, mat3f_copy>},
    {"mat3d_copy", copy<mat3d, mat3d_copy>},
    {"mat4f_copy", copy<mat4f, mat4f_copy>},
    {"mat4d_copy", copy<mat4d, mat4d_copy>},
    {"vec3f_mul_mat3f", two_in_out<vec3f, mat3f, vec3f, vec3f_mul_mat3f>},
    {"vec3d_mul_mat3d", two_in_out<vec3d, mat3d, vec3d, vec3d_mul_mat3d>},
    {"mat4f_transform_point", two_in_out<vec3f, mat4f, vec3f, mat4f_transform_point>},
    {"mat4d_transform_point", two_in_out<vec3d, mat4d, vec3d, mat4d_transform_point>},
    {"mat3f_mul", two_in_out<mat3f, mat3f, mat3f, mat3f_mul>},
    {"mat4f_mul", two_in_out<mat4f, mat4f, mat4f, mat4f_mul>},
    {"mat3d_mul", two_in_out<mat3d, mat3d, mat3d, mat3d_mul>},
    {"mat4d_mul", two_in_out<mat4d, mat4d, mat4d, mat4d_mul>},
    {"mat3f_scale", scale<mat3f, float, mat3f_scale>},
    {"mat3d_scale", scale<mat3d, double, mat3d_scale>},
    {"mat4f_scale", scale<mat4f, float, mat4f_scale>},
    {"mat4d_scale", scale<mat4d, double, mat4d_scale>},
    {"mat4f_mul_vec4f", two_in_out<mat4f, vec4f, vec4f, mat4f_mul_vec4f>},
    // inverse.h
    {"mat2f_determinant", det2<float, mat2f_determinant>},
    {"mat2d_determinant", det2<double, mat2d_determinant>},
    {"mat3f_determinant", determinant<mat3f, float, mat3f_determinant>},
    {"mat3d_determinant", determinant<mat3d, double, mat3d_determinant>},
    {"mat4f_determinant", determinant<mat4f, float, mat4f_determinant>},
    {"mat4d_determinant", determinant<mat4d, double, mat4d_determinant>},
    {"mat3f_adjugate", in_out<mat3f, mat3f, mat3f_adjugate>},
    {"mat3d_adjugate", in_out<mat3d, mat3d, mat3d_adjugate>},
    {"mat4f_adjugate", in_out<mat4f, mat4f, mat4f_adjugate>},
    {"mat4d_adjugate", in_out<mat4d, mat4d, mat4d_adjugate>},
    {"mat3f_invert", in_out<mat3f, mat3f, mat3f_invert>},
    {"mat3d_invert", in_out<mat3d, mat3d, mat3d_invert>},
    {"mat4f_invert", in_out<mat4f, mat4f, mat4f_invert>},
    {"mat4d_invert", in_out<mat4d, mat4d, mat4d_invert>},
    // quaternion.h
    {"quatf_normalize", in_out<quatf, quatf, quatf_normalize>},
    {"quatd_normalize", in_out<quatd, quatd, quatd_normalize>},
    {"quatf_mul", two_in_out<quatf, quatf, quatf, quatf_mul>},
    {"quatf_inverse", in_out<quatf, quatf, quatf_inverse>},
    {"quatf_to_mat3f", in_out<quatf, mat3f, quatf_to_mat3f>},
    {"mat3f_to_quatf", in_out<mat3f, quatf, mat3f_to_quatf>},
    {"quatf_from_angle_axis", angle_axis<quatf, quatf_from_angle_axis>},
    {"quatf_to_angle_axis", to_angle_axis<quatf, float, vec3f, quatf_to_angle_axis>},
    {"quatd_to_angle_axis", to_angle_axis<quatd, double, vec3d, quatd_to_angle_axis>},
    {"quatf_angle_between",
     [](Gen &g, Outcome &run) {
       const quatf a = g.rec<quatf>(), b = g.rec<quatf>();
       vec3f axis = g.rec<vec3f>();
       float angle = 0;
       run.call([&] { angle = quatf_angle_between(&a, &b, &axis); });
       run.put(angle);
       run.put(axis);
     }},
    // euler.h
    {"euler_angles_make",
     [](Gen &g, Outcome &run) {
       const float x = g.f(), y = g.f(), z = g.f();
       const int order = g.order();
       euler_angles e;
       run.call([&] { e = euler_angles_make(x, y, z, order); });
       run.put(e);
     }},
    {"euler_to_quatf",
     [](Gen &g, Outcome &run) {
       const euler_angles e = g.angles();
       quatf q = g.rec<quatf>();
       run.call([&] { euler_to_quatf(&e, &q); });
       run.put(q);
     }},
    {"euler_to_mat4f",
     [](Gen &g, Outcome &run) {
       const euler_angles e = g.angles();
       mat4f m = g.rec<mat4f>();
       run.call([&] { euler_to_mat4f(&e, &m); });
       run.put(m);
     }},
    {"mat4f_to_euler", with_order<mat4f, euler_angles, mat4f_to_euler>},
    {"quatf_to_euler", with_order<quatf, euler_angles, quatf_to_euler>},
    // rotation.h
    {"vec3f_rotate_axis_angle_deg",
     [](Gen &g, Outcome &run) {
       const float angle = g.f();
       const vec3f axis = g.rec<vec3f>();
       vec3f p = g.rec<vec3f>();
       run.call([&] { vec3f_rotate_axis_angle_deg(angle, &axis, &p); });
       run.put(p);
     }},
    {"vec3f_rotate_hpb", hpb_point<vec3d, vec3f_rotate_hpb>},
    {"vec3f_rotate_by_hpb", hpb_point<vec3d, vec3f_rotate_by_hpb>},
    {"vec3f_unrotate_hpb", hpb_point<vec3d, vec3f_unrotate_hpb>},
    {"hpb_to_quatf", in_out<vec3d, quatf, hpb_to_quatf>},
    {"hpb_to_axis_angle", to_angle_axis<vec3d, float, vec3f, hpb_to_axis_angle>},
    {"hpb_deg_to_xyz_deg", in_out<vec3d, vec3d, hpb_deg_to_xyz_deg>},
    {"hpb_deg_to_zxy_deg", in_out<vec3d, vec3d, hpb_deg_to_zxy_deg>},
    {"zxy_deg_to_hpb_deg", in_out<vec3d, vec3d, zxy_deg_to_hpb_deg>},
    {"axis_angle_deg_to_xyz_deg", angle_axis<vec3d, axis_angle_deg_to_xyz_deg>},
    {"vec3f_to_heading_pitch",
     [](Gen &g, Outcome &run) {
       const vec3f v = g.rec<vec3f>();
       double out[2] = {g.d(), g.d()};
       run.call([&] { vec3f_to_heading_pitch(&v, out); });
       run.put(out);
     }},
    // channel.h
    {"channel_to_u8", to_code<channel_to_u8>},
    {"channel_to_u16", to_code<channel_to_u16>},
    {"channel_to_u31", to_code<channel_to_u31>},
    {"u8_to_channel", from_code<uint8_t, u8_to_channel>},
    {"u16_to_channel", from_code<uint16_t, u16_to_channel>},
    {"u31_to_channel", from_code<uint32_t, u31_to_channel>},
};

Outcome run_operation(const Operation &op, const Env *env, std::uint32_t seed) {
  Outcome run;
  run.env = env;
  Gen g(seed);
  for (int i = 0; i < Gen::CASES; ++i) {
    g.start_case(i);
    op.run(g, run);
    run.end_case();
  }
  return run;
}

std::string hex_bytes(const std::vector<unsigned char> &b, std::size_t from, std::size_t to) {
  std::string s;
  char buf[4];
  for (std::size_t k = from; k < to && k < b.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%02x", b[k]);
    s += buf;
  }
  return s;
}

class EveryOperation : public ::testing::TestWithParam<Operation> {};

TEST_P(EveryOperation, SameBitsAndControlInEveryEnvironment) {
  const Operation &op = GetParam();
  const std::uint32_t seed = 0x6b616c75u;
  const Outcome reference = run_operation(op, nullptr, seed);
  ASSERT_EQ(reference.cases, Gen::CASES);
  for (const Env &env : ENVIRONMENTS) {
    const Outcome run = run_operation(op, &env, seed);
    EXPECT_LT(run.control_case, 0) << op.name << " under " << env.name << ", case " << run.control_case
                                   << ": control " << std::hex << run.control_set << " set, "
                                   << run.control_after << " after the call";
    ASSERT_EQ(run.bytes.size(), reference.bytes.size()) << op.name << " under " << env.name;
    if (std::memcmp(run.bytes.data(), reference.bytes.data(), run.bytes.size()) == 0) continue;
    std::size_t c = 0;
    std::size_t from = 0;
    for (; c < reference.case_ends.size(); ++c) {
      const std::size_t to = reference.case_ends[c];
      if (std::memcmp(run.bytes.data() + from, reference.bytes.data() + from, to - from) != 0) break;
      from = to;
    }
    const std::size_t to = c < reference.case_ends.size() ? reference.case_ends[c] : reference.bytes.size();
    ADD_FAILURE() << op.name << " under " << env.name << " differs first in case " << c << " (kind "
                  << c % Gen::KINDS << "):\n  got      " << hex_bytes(run.bytes, from, to)
                  << "\n  expected " << hex_bytes(reference.bytes, from, to);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometry, EveryOperation, ::testing::ValuesIn(OPERATIONS),
                         [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.name); });

// ---- fixtures of faults once seen ------------------------------------------

// Runs f (which calls one function into fresh outputs and appends them)
// in the default environment and in every other one; the outputs must be
// the same bytes and the control settings must come back.
template <typename F>
void expect_same_everywhere(const char *what, F f) {
  Outcome reference;
  f(reference);
  for (const Env &env : ENVIRONMENTS) {
    Outcome run;
    run.env = &env;
    f(run);
    EXPECT_LT(run.control_case, 0) << what << " under " << env.name;
    EXPECT_EQ(hex_bytes(run.bytes, 0, run.bytes.size()), hex_bytes(reference.bytes, 0, reference.bytes.size()))
        << what << " under " << env.name;
  }
}

// With denormals read as zero, the gimbal-lock branch of order 0 met a
// subnormal pair in the arc tangent and crashed.
TEST(FpEnvironmentFixtures, Mat4fToEulerOnSubnormalElementsUnderDaz) {
  mat4f m = {};
  m.m[5] = 1e-40f;
  m.m[6] = -3e-42f;
  m.m[15] = 1.0f;
  euler_angles reference;
  mat4f_to_euler(&m, 0, &reference);
  // atan2(3e-42, 1e-40): a small positive angle, not 0 and not a NaN.
  EXPECT_GT(reference.v[0], 0.0f);
  EXPECT_LT(reference.v[0], 0.1f);
  expect_same_everywhere("mat4f_to_euler", [&](Outcome &run) {
    euler_angles e;
    run.call([&] { mat4f_to_euler(&m, 0, &e); });
    run.put(e);
  });
}

// With flush to zero, the squared length of a quaternion whose components
// square to subnormals came out 0, and the quaternion was taken for the
// zero one (angle 0). Normalised first, it is a quarter turn about x.
TEST(FpEnvironmentFixtures, TinyQuaternionsAreNotZeroUnderFtz) {
  const quatf qf = {{1e-20f, 0.0f, 0.0f, 1e-20f}};
  const quatd qd = {{1e-160, 0.0, 0.0, 1e-160}};
  float anglef = 0;
  vec3f axisf = {{0, 0, 0}};
  quatf_to_angle_axis(&qf, &anglef, &axisf);
  EXPECT_NEAR(anglef, 1.5707964f, 1e-3f);
  EXPECT_NEAR(axisf.v[0], 1.0f, 1e-3f);
  double angled = 0;
  vec3d axisd = {{0, 0, 0}};
  quatd_to_angle_axis(&qd, &angled, &axisd);
  EXPECT_NEAR(angled, 1.5707963267948966, 1e-4);  // few bits in a subnormal square
  EXPECT_NEAR(axisd.v[0], 1.0, 1e-4);

  expect_same_everywhere("quatf_to_angle_axis", [&](Outcome &run) {
    float angle = 0;
    vec3f axis = {{0, 0, 0}};
    run.call([&] { quatf_to_angle_axis(&qf, &angle, &axis); });
    run.put(angle);
    run.put(axis);
  });
  expect_same_everywhere("quatd_to_angle_axis", [&](Outcome &run) {
    double angle = 0;
    vec3d axis = {{0, 0, 0}};
    run.call([&] { quatd_to_angle_axis(&qd, &angle, &axis); });
    run.put(angle);
    run.put(axis);
  });
}

}  // namespace
