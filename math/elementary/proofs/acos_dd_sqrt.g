# bound: acos_dd_sqrt = es
# bound: acos_dd_sqrt_low = sl / sh
# assumes: acos_dd_v_hi <= 0x1p-105
# assumes: acos_dd_v_lo <= 0x1p-105
#
# The square root of acos's second phase (acos_slow in elementary_atan.cpp):
# s = sqrt(1 - x^2) as sh + sl, from v = vh + vl (acos_dd_v_hi.g,
# acos_dd_v_lo.g: the exact V = (vh + vl)(1 + ev), |ev| below 2^-105 / (1 -
# 2^-105)), with sh = RN(sqrt vh) (IEEE: correctly rounded), sh^2 = qh + ql
# exactly (two_prod), sl = RN(RN(RN(RN(vh - qh) - ql) + vl) / (2 sh)); vl =
# wv vh, |wv| <= 2^-53 (fast_two_sum). The relative error of sh + sl against
# the exact S = sqrt V: es = (sh + sl)/S - 1 = sqrt(1 + x) - 1 = x / (1 +
# sqrt(1 + x)) with x = (sh + sl)^2 / V - 1 (sh + sl > 0), which is what is
# bounded; and |sl| / sh. Written with T = sqrt vh as the variable (vh = T^2),
# as acos_sqrt.g: scaling v by 4 scales sh, sl by 2 and the remainders by 4,
# exactly (nothing underflows: vh >= 2^-53), and keeps x: T in [1/2, 1]
# covers every vh in (0, 1].
@rnd = float<ieee_64, ne>;
vh = T * T;
vl = vh * wv;
sh = rnd(T);
qh rnd= sh * sh; ql = sh * sh - qh;
r1 rnd= vh - qh;
r2 rnd= r1 - ql;
r3 rnd= r2 + vl;
sl rnd= r3 / (2 * sh);
V = (vh + vl) * (1 + ev);
E = vh - sh * sh;
X = (sh + sl) * (sh + sl) - V;
x = X / V;
es = x / (1 + sqrt(1 + x));
{ T in [0.5, 1] /\ wv in [-1b-53, 1b-53] /\ ev in [-0x1.0000000000001p-105, 0x1.0000000000001p-105]
  -> es in ? /\ sl / sh in ? }
X -> 2 * sh * (sl - r3 / (2 * sh)) + (r3 - (E + vl)) + sl * sl - (vh + vl) * ev { sh <> 0 };
r3 - (E + vl) -> (r3 - (r2 + vl)) + (r2 - (r1 - ql)) + (r1 - (vh - qh));
sl / sh -> (sl - r3 / (2 * sh)) / sh + r3 / (2 * sh * sh) { sh <> 0 };
r3 -> (r3 - (E + vl)) + (T - sh) * (T + sh) + vl;
$ T in 32;
