/* A program written in C alone, linked with the C compiler against the
 * installed geometry library: it proves that the link interface carries
 * every library the archive needs (the C runtime's math functions) and that
 * nothing of the C++ runtime is wanted.
 *
 * It also keeps a header of its own named math/types.h first on its include
 * path and uses it beside the library's headers. */
#include <stdio.h>

#include "math/types.h"

#include <kalu7/math/euler.h>
#include <kalu7/math/matrix.h>
#include <kalu7/math/quaternion.h>
#include <kalu7/math/rotation.h>

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

static int near(double a, double b, double tol) { return a - b <= tol && b - a <= tol; }

int main(void) {
  /* The consumer's own record, from its own math/types.h. */
  const consumer_point own = {1.5, -2.0};
  check(own.x == 1.5 && own.y == -2.0, "the consumer's own math/types.h");

  /* Square roots: a quaternion normalised. */
  const quatf q = {{0.0f, 3.0f, 0.0f, 4.0f}};
  quatf n;
  quatf_normalize(&q, &n);
  check(n.v[1] == 0.6f && n.v[3] == 0.8f, "quatf_normalize");

  /* Sines and cosines: a quarter turn about Y in Euler order 17. */
  const euler_angles e = euler_angles_make(1.5707964f, 0.0f, 0.0f, 17);
  mat4f m;
  euler_to_mat4f(&e, &m);
  check(near(m.m[2], 1.0, 1e-6) && near(m.m[8], -1.0, 1e-6) && m.m[15] == 1.0f, "euler_to_mat4f");

  /* Two-argument arc tangents: back to the angles. */
  euler_angles back;
  mat4f_to_euler(&m, 17, &back);
  check(near(back.v[0], 1.5707964, 1e-6), "mat4f_to_euler");

  /* Arc cosines: the angle of a half turn about X. */
  const quatf half_x = {{1.0f, 0.0f, 0.0f, 0.0f}};
  float angle = 0.0f;
  vec3f axis = {{0.0f, 0.0f, 0.0f}};
  quatf_to_angle_axis(&half_x, &angle, &axis);
  check(near(angle, 3.14159265, 1e-6) && axis.v[0] == 1.0f, "quatf_to_angle_axis");

  /* One-argument arc tangents: heading and pitch of a direction. */
  const vec3f dir = {{0.0f, 1.0f, 1.0f}};
  double hp[2];
  vec3f_to_heading_pitch(&dir, hp);
  check(hp[0] == 0.0 && near(hp[1], -0.78539816, 1e-8), "vec3f_to_heading_pitch");

  /* A product from plain arithmetic. */
  mat3f a, id, p;
  mat3f_set(&a, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  mat3f_identity(&id);
  mat3f_mul(&a, &id, &p);
  check(p.m[5] == 6.0f, "mat3f_mul");

  printf("%s\n", failures ? "FAILED" : "C consumer OK");
  return failures ? 1 : 0;
}
