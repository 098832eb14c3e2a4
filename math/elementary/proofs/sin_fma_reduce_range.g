# bound: sin_fma_reduce_range
# The same reduction: a bound on |rh|, the range |r| <= FMA_R on which the
# polynomials are proved (sin_fma_poly.sollya) and which the evaluation
# scripts take. Absolute.
@rnd = float<ieee_64, ne>;
INV = 0x1.45f306dc9c883p+5;
C = 0x1.8p52;
P1 = 0x1.921fb54442d18p-6;
P2 = 0x1.1a62633145c07p-60;
P3 = -0x1.f1976b7ed8fbcp-116;
x = rnd(xx);
b = rnd(x * INV + C);
k = b - C;
r1 = rnd(x - k * P1);
rh = rnd(r1 - k * P2);
PI = P1 + P2 + P3 + E;
{ |x| in [0x1p-7, 0x1p30] /\ E in [0x1.4cf98e8p-170, 0x1.4cf98e88p-170]
  -> rh in ? }
x - k * P1 -> (x * (1 - INV * PI) - (b - (x * INV + C)) * PI) + k * (P2 + P3 + E);
