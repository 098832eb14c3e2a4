# bound: asin_fast_lo_row0 = (res - y) / y
# bound: asin_fast_lo_row0_low = low / y
# assumes: asin_fast_approx <= 0x1.0cp-66
# assumes: atan_b_dd <= 0x1p-108
# assumes: asin_fast_dslope <= 0x1.0dp-20
# assumes: acos_sqrt <= 0x1.c8p-105
# assumes: acos_sqrt_low <= 0x1.41p-53
#
# As asin_fast_low.g (whose definitions this repeats), for B = 0 (x > 1/2,
# y = 2 asin t) and row 0 of ASIN_POLY: c = 0, th = h in [2^-28, 2^-7]
# (t >= sqrt(2^-55)). The range of h is cut at every power of two.
@rnd = float<ieee_64, ne>;

h2 rnd= h * h;
h4 rnd= h2 * h2;
q01 rnd= t4 + t5 * h; q23 rnd= t6 + t7 * h; q45 rnd= t8 + t9 * h;
p rnd= h2 * ((q01 + h2 * q23) + h4 * (q45 + h2 * (t10 + t11 * h)));
kh rnd= bh + sb * t0; kl0 = bh + sb * t0 - kh;
kl rnd= kl0 + (bl + sb * t1);
lh rnd= t2 * h; ll = t2 * h - lh;
s1h rnd= kh + sb * lh; s1l = kh + sb * lh - s1h;
s2h rnd= s1h + sb * p; s2l = s1h + sb * p - s2h;
th = c + h;
tl = th * wt;
dp rnd= t2 + h * (2 * t4 + 3 * t5 * h);
tail0 rnd= t3 * h;
tail rnd= tail0 + dp * tl;
low rnd= s2l + (s1l + (kl + sb * (ll + tail)));
res = s2h + low;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + t5 * h) + h2M * (t6 + t7 * h)) + h4M * ((t8 + t9 * h) + h2M * (t10 + t11 * h)));
klM = kl0 + (bl + sb * t1);
r3 rnd= 3 * t5;
dpM = t2 + h * (2 * t4 + r3 * h);
lowM = s2l + (s1l + (klM + sb * (ll + (t3 * h + dpM * tl))));
PA = t0 + t1 + (t2 + t3) * h + pM;
y = bh + bl + eB + sb * (PA * (1 + da) + (tl + (th + tl) * et) * dpM * (1 + ed));

{ h in [1b-28, 1b-7] /\ da in [-0x1.0cp-66, 0x1.0cp-66] /\ et in [-0x1.c9p-105, 0x1.c9p-105] /\ wt in [-0x1.42p-53, 0x1.42p-53] /\ ed in [-0x1.0d000001p-20, 0x1.0d000001p-20] ->
  c in [0, 0] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [2, 2] /\ eB in [0, 0] /\ t0 in [0x0p+0, 0x0p+0] /\ t1 in [0x0p+0, 0x0p+0] /\ t2 in [0x1p+0, 0x1p+0] /\ t3 in [0x0p+0, 0x0p+0] /\ t4 in [0x0p+0, 0x0p+0] /\ t5 in [0x1.5555555555555p-3, 0x1.5555555555555p-3] /\ t6 in [0x0p+0, 0x0p+0] /\ t7 in [0x1.3333333333333p-4, 0x1.3333333333333p-4] /\ t8 in [0x0p+0, 0x0p+0] /\ t9 in [0x1.6db6db6db6db7p-5, 0x1.6db6db6db6db7p-5] /\ t10 in [0x0p+0, 0x0p+0] /\ t11 in [0x1.f1c71c71c71c7p-6, 0x1.f1c71c71c71c7p-6] ->
  (res - y) / y in ? /\ low / y in ? }

res - y -> (low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * tl * ed - (th + tl) * et * dpM * (1 + ed));
(res - y) / y -> ((low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * tl * ed - (th + tl) * et * dpM * (1 + ed))) / y { y <> 0 };
$ h in (1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8);
