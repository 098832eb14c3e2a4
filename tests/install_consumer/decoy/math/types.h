/* A header of the consumer's own that happens to be called math/types.h, on
 * the include path before the geometry library's. The consumer includes it
 * as "math/types.h" and uses what it declares; the library's headers must
 * never pick it up in place of their own <kalu7/math/types.h>, or none of
 * the library's records would be declared. */
#ifndef CONSUMER_OWN_MATH_TYPES_H
#define CONSUMER_OWN_MATH_TYPES_H

typedef struct consumer_point {
  double x, y;
} consumer_point;

#endif
