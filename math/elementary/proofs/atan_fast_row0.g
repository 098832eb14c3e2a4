# bound: atan_fast_row0 = (res - y) / s2h
# bound: atan_fast_row0_low = low / s2h
# assumes: atan_fast_approx <= 0x1.8cp-68
# assumes: atan_fast_dslope <= 0x1.cp-22
# assumes: atan_quotient <= 0x1.1p-102
# assumes: atan_quotient_low <= 0x1.12p-51
# assumes: atan_b_dd <= 0x1p-108
#
# As atan_fast.g (whose definitions this repeats), for B = 0 and row 0 of
# ATAN_POLY: c = 0, y = atan Q with Q = n/d >= 2^-57 (the caller's range),
# so qh = h in [2^-58, 2^-7]. The range of h is cut at every power of two.
@rnd = float<ieee_64, ne>;

qh = c + h;
ql = qh * wq;
h2 rnd= h * h;
h4 rnd= h2 * h2;
q01 rnd= t4 + t5 * h; q23 rnd= t6 + t7 * h;
q45 rnd= t8 + t9 * h; q67 rnd= t10 + t11 * h;
p rnd= h2 * ((q01 + h2 * q23) + h4 * (q45 + h2 * q67));
dp rnd= t2 + h * (2 * t4 + t15 * h);
kh rnd= bh + sb * t0; kl0 = bh + sb * t0 - kh;
kl rnd= kl0 + (bl + sb * t1);
lh rnd= t2 * h; ll = t2 * h - lh;
s1h rnd= kh + sb * lh; s1l = kh + sb * lh - s1h;
s2h rnd= s1h + sb * p; s2l = s1h + sb * p - s2h;
low rnd= s2l + (s1l + (kl + sb * (ll + (t3 * h + dp * ql))));
res = s2h + low;

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + t5 * h) + h2M * (t6 + t7 * h)) + h4M * ((t8 + t9 * h) + h2M * (t10 + t11 * h)));
dpM = t2 + h * (2 * t4 + t15 * h);
klM = kl0 + (bl + sb * t1);
lowM = s2l + (s1l + (klM + sb * (ll + (t3 * h + dpM * ql))));
PA = t0 + t1 + (t2 + t3) * h + pM;
y = bh + bl + eB + sb * (PA * (1 + da) + (ql + (qh + ql) * eq) * dpM * (1 + ed));

{ h in [1b-58, 1b-7] /\ da in [-0x1.8cp-68, 0x1.8cp-68] /\ ed in [-0x1.c0000004p-22, 0x1.c0000004p-22] /\ eq in [-0x1.12p-102, 0x1.12p-102] /\ wq in [-0x1.13p-51, 0x1.13p-51] ->
  c in [0, 0] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [0, 0] /\ t0 in [0x0p+0, 0x0p+0] /\ t1 in [0x0p+0, 0x0p+0] /\ t2 in [0x1p+0, 0x1p+0] /\ t3 in [0x0p+0, 0x0p+0] /\ t4 in [-0x0p+0, -0x0p+0] /\ t5 in [-0x1.5555555555555p-2, -0x1.5555555555555p-2] /\ t6 in [0x0p+0, 0x0p+0] /\ t7 in [0x1.999999999999ap-3, 0x1.999999999999ap-3] /\ t8 in [-0x0p+0, -0x0p+0] /\ t9 in [-0x1.2492492492492p-3, -0x1.2492492492492p-3] /\ t10 in [0x0p+0, 0x0p+0] /\ t11 in [0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-4] /\ t15 in [-0x1p+0, -0x1p+0] ->
  (res - y) / s2h in ? /\ low / s2h in ? }

res - y -> (low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * ql * ed - (qh + ql) * eq * dpM * (1 + ed));
(res - y) / s2h -> ((low - lowM) - eB + sb * ((p - pM) - PA * da - dpM * ql * ed - (qh + ql) * eq * dpM * (1 + ed))) / s2h { s2h <> 0 };
$ h in (1b-57, 1b-56, 1b-55, 1b-54, 1b-53, 1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40, 1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8);
