/* Another correctly rounded library names its functions cr_sin, cr_cos and
 * so on. A program that defines (or links) those beside the geometry
 * library must still link and call each its own: the library's elementary
 * functions carry its prefix, and nothing in its archive defines a plain
 * cr_ name. The geometry operation below pulls the library's sine and cosine
 * objects into the link, where a clash would show as a multiple
 * definition. */
#include <kalu7/math/elementary.h>
#include <kalu7/math/euler.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

double cr_sin(double x) { return x + 1000.0; }
double cr_cos(double x) { return x + 2000.0; }
void cr_sincos(double x, double *s, double *c) {
  *s = cr_sin(x);
  *c = cr_cos(x);
}
double cr_atan(double x) { return x + 3000.0; }
double cr_atan2(double y, double x) { return y + x + 4000.0; }
double cr_acos(double x) { return x + 5000.0; }

static uint64_t bits_of(double x) {
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return u;
}

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "name_clash: %s\n", what);
    ++failures;
  }
}

int main(void) {
  double s, c;
  expect(bits_of(kalu7_cr_sin(1.0)) == bits_of(0x1.aed548f090ceep-1), "kalu7_cr_sin(1) is not sin(1)");
  kalu7_cr_sincos(0.0, &s, &c);
  expect(s == 0.0 && c == 1.0, "kalu7_cr_sincos(0) is not (0, 1)");
  expect(kalu7_cr_atan2(0.0, 1.0) == 0.0 && kalu7_cr_acos(1.0) == 0.0 && kalu7_cr_atan(0.0) == 0.0,
         "the library's arc functions are not its own");

  /* A quarter turn about z: the library's cosine of pi/2 rounded to float is
   * tiny and its sine 1, nothing like the program's functions' results. */
  const euler_angles e = euler_angles_make(0.0f, 0.0f, 1.5707964f, 0);
  mat4f m;
  euler_to_mat4f(&e, &m);
  expect(m.m[15] == 1.0f && m.m[10] == 1.0f, "euler_to_mat4f took the program's functions");

  expect(cr_sin(1.0) == 1001.0 && cr_atan2(1.0, 2.0) == 4003.0, "the program's own functions were replaced");
  if (failures == 0) puts("name_clash: the library's functions and the program's cr_* functions each called");
  return failures == 0 ? 0 : 1;
}
