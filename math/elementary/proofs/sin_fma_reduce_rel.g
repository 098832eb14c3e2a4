# bound: sin_fma_reduce_rel
# The same reduction where a row with A = 0 uses it, |rh| >= FMA_R0_MIN =
# 2^-20: there r1 - rh is exact (Sterbenz), and the error of rh + rl is
# relative to it. sin_fma_row0.g takes it as |dr| <= kSinFmaReduceRelErr |rh + rl|.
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
d = rnd(r1 - rh);
rl0 = rnd(d - k * P2);
rl = rnd(rl0 - k * P3);
PI = P1 + P2 + P3 + E;
R = x - k * PI;
{ |x| in [0x1p-7, 0x1p30] /\ |rh| in [0x1p-20, 1] /\ E in [0x1.4cf98e8p-170, 0x1.4cf98e88p-170]
  -> (rh + rl - R) / (rh + rl) in ? }
R -> x * (1 - INV * PI) - (b - (x * INV + C)) * PI;
x - k * P1 -> R + k * (P2 + P3 + E);
r1 - rh -> k * P2 - (rh - (r1 - k * P2));
rh + rl - R -> (rl - (rl0 - k * P3)) + (rl0 - (d - k * P2)) + (d - (r1 - rh)) + (r1 - (x - k * P1)) + k * E;
d - k * P2 -> (d - (r1 - rh)) - (rh - (r1 - k * P2));
