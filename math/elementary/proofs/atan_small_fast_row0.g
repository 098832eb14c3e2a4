# bound: atan_small_fast_row0 = (res - y) / q
# bound: atan_small_fast_row0_low = low / q
# assumes: atan_fast_approx <= 0x1.8cp-68
#
# As atan_small_fast.g (whose definitions this repeats), for row 0 of
# ATAN_POLY: c = 0, q = h in [2^-27, 1/128] (the function is odd: q >= 0
# here), atan h = PA(h) (1 + da) with the same da (atan_poly.sollya covers
# row 0). The range of h is cut at every power of two.
@rnd = float<ieee_64, ne>;

h2 rnd= h * h;
h4 rnd= h2 * h2;
q01 rnd= t4 + t5 * h; q23 rnd= t6 + t7 * h;
q45 rnd= t8 + t9 * h; q67 rnd= t10 + t11 * h;
p rnd= h2 * ((q01 + h2 * q23) + h4 * (q45 + h2 * q67));
lh rnd= t2 * h; ll = t2 * h - lh;
s1h rnd= t0 + lh; s1l = t0 + lh - s1h;
s2h rnd= s1h + p; s2l = s1h + p - s2h;
low rnd= s2l + (s1l + (t1 + (ll + t3 * h)));
res = s2h + low;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + t5 * h) + h2M * (t6 + t7 * h)) + h4M * ((t8 + t9 * h) + h2M * (t10 + t11 * h)));
lowM = s2l + (s1l + (t1 + (ll + t3 * h)));
PA = t0 + t1 + (t2 + t3) * h + pM;
y = PA * (1 + da);
q = c + h;

{ h in [1b-27, 1b-7] /\ da in [-0x1.8cp-68, 0x1.8cp-68] ->
  c in [0, 0] /\ t0 in [0x0p+0, 0x0p+0] /\ t1 in [0x0p+0, 0x0p+0] /\ t2 in [0x1p+0, 0x1p+0] /\ t3 in [0x0p+0, 0x0p+0] /\ t4 in [-0x0p+0, -0x0p+0] /\ t5 in [-0x1.5555555555555p-2, -0x1.5555555555555p-2] /\ t6 in [0x0p+0, 0x0p+0] /\ t7 in [0x1.999999999999ap-3, 0x1.999999999999ap-3] /\ t8 in [-0x0p+0, -0x0p+0] /\ t9 in [-0x1.2492492492492p-3, -0x1.2492492492492p-3] /\ t10 in [0x0p+0, 0x0p+0] /\ t11 in [0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-4] ->
  (res - y) / q in ? /\ low / q in ? }

res - y -> (low - lowM) + (p - pM) - PA * da;
(res - y) / q -> (low - lowM) / q + (p - pM) / q - PA * da / q { q <> 0 };
$ h in (1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8);
