/* Private to the library's sources: the unguarded bodies of the public
 * functions that one source calls from another.
 *
 * Each public function reads the floating-point control register once and
 * runs its body in the default environment (fp_env.h). A public function
 * that builds on others calls their bodies, declared here, rather than
 * their public entry points: it is already in the default environment, and
 * the register is then read once per public call. The benchmarks call a
 * few of them too, to measure what the environment test costs. */
#ifndef KALU7_MATH_UNGUARDED_H
#define KALU7_MATH_UNGUARDED_H

#include <kalu7/math/types.h>

namespace kalu7_math {

// matrix.cpp
void mat4f_mul_vec4f_body(const mat4f *m, const vec4f *v, vec4f *out);
void mat4f_mul_body(const mat4f *a, const mat4f *b, mat4f *out);

// quaternion.cpp
void quatf_mul_body(const quatf *a, const quatf *b, quatf *out);

// euler.cpp
void euler_to_quatf_body(const euler_angles *angles, quatf *q);
void euler_to_mat4f_body(const euler_angles *angles, mat4f *m);
void mat4f_to_euler_body(const mat4f *m, int order, euler_angles *angles);
void quatf_to_euler_body(const quatf *q, int order, euler_angles *angles);

}  // namespace kalu7_math

#endif
