# bound: atan_large_quotient = (th + tl - T) / T
# bound: atan_large_quotient_low = tl / T
#
# The quotient t = (1 - c x)/(x + c) of the one-argument arc tangent's fast
# path for |x| > 1 (atan_large_fast in elementary_atan.cpp): the numerator
# num is a double, exactly (exact_one_minus); the denominator x + c = dh + dl
# exactly (fast_two_sum, |dl| <= ulp(dh)/2); r = RN(1/dh), th = RN(num r),
# th dh = ph + pl exactly (mul_exact), tl = RN(RN(RN(RN(num - ph) - pl) -
# RN(th dl)) r): the error of th + tl against T = num/(dh + dl), relative to
# |T|, and |tl| / |T|. Scaling num, or dh and dl together, by a power of two
# scales every operation's result exactly (nothing underflows: num is 0 or
# at least 2^-58, dh < 2^54) and keeps the relative errors, as does negating
# num: num and dh in [1, 2] (|dl| <= 2^-53) cover every case but num = 0,
# where th = tl = T = 0.
@rnd = float<ieee_64, ne>;
r rnd= 1 / dh;
th rnd= num * r;
ph rnd= th * dh; pl = th * dh - ph;
rr rnd= ((num - ph) - pl) - th * dl;
tl rnd= rr * r;
D = dh + dl;
T = num / D;
E = num - ph - pl - th * dl;
{ dh in [1, 2] /\ dl in [-1b-53, 1b-53] /\ num in [1, 2] -> (th + tl - T) / T in ? /\ tl / T in ? }
th + tl - T -> (tl - rr * r) + (rr - E) * r + E * (r - 1 / dh) + E * (1 / dh - 1 / D) { dh <> 0, D <> 0 };
E -> (T - th) * D { D <> 0 };
T - th -> - ((th - num * r) + num * (r - 1 / dh) + num * (1 / dh - 1 / D)) { dh <> 0, D <> 0 };
1 / dh - 1 / D -> dl / (dh * D) { dh <> 0, D <> 0 };
(th + tl - T) / T -> (th + tl - T) * (D / num) { D <> 0, num <> 0 };
tl / T -> tl * (D / num) { D <> 0, num <> 0 };
$ dh in 8;
$ num in 8;
