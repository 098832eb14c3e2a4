# bound: sincos_fast_row0 = (res - y) / rh
# bound: sincos_fast_row0_low = low / rh
# assumes: sincos_fast_sin_approx <= 0x1.8cp-71
# assumes: sincos_reduce_cw <= 0x1p-110
# assumes: sincos_reduce_ph <= 0x1p-110
#
# The sine and cosine fast path (eval_fast) for the table rows with A = 0
# (k = 0 mod 128: ah = al = bl = 0, bh = +-1), where y = +-sin r: the error
# of s.hi + low relative to |s.hi| = |rh|, and |low| / |rh|. By symmetry
# (the evaluation is odd in (B, r) and in r) bh = 1 and rh > 0. sincos_fast
# calls eval_fast there only when |rh| >= 2^-40; |rl| <= ulp(rh)/2 <= 2^-53
# rh (two_sum, fast_two_sum), and the reduction's error is below 2^-110
# (sincos_reduce_cw.g, sincos_reduce_ph.g; zero for k = 0 below 1600), so
# below 2^-70 rh.
# With A = 0 the code's operations reduce to: p = (rh, 0) and s = (rh, 0);
# lin = RN(rl RN(1 + pc)) (bh pc and ah rh exact); low = RN(lin + RN(rh ps))
# (the other terms are zeros, added exactly).
@rnd = float<ieee_64, ne>;

S3 = -0x1.5555555555555p-3;
S5 = 0x1.1111111111111p-7;
S7 = -0x1.a01a01a01a01ap-13;
C2 = -0.5;
C4 = 0x1.5555555555555p-5;
C6 = -0x1.6c16c16c16c17p-10;
C8 = 0x1.a01a01a01a01ap-16;

rl = rh * u;
dlt = rh * v;
z rnd= rh * rh;
ps rnd= z * (S3 + z * (S5 + z * S7));
pc rnd= z * (C2 + z * (C4 + z * (C6 + z * C8)));
q1 rnd= 1 + pc;
lin rnd= rl * q1;
psr rnd= rh * ps;
low rnd= lin + psr;
res = rh + low;

zM = rh * rh;
psM = zM * (S3 + zM * (S5 + zM * S7));
pcM = zM * (C2 + zM * (C4 + zM * (C6 + zM * C8)));
lowM = rl * (1 + pcM) + rh * psM;

r = rh + rl - dlt;
e = rl - dlt;
Ps = r + r * r * r * (S3 + r * r * (S5 + r * r * S7));
y = Ps * (1 + ds);
Qs = 1 + S3 * (r * r + r * rh + rh * rh)
   + S5 * (r * r * r * r + r * r * r * rh + r * r * rh * rh + r * rh * rh * rh + rh * rh * rh * rh)
   + S7 * (r * r * r * r * r * r + r * r * r * r * r * rh + r * r * r * r * rh * rh + r * r * r * rh * rh * rh
           + r * r * rh * rh * rh * rh + r * rh * rh * rh * rh * rh + rh * rh * rh * rh * rh * rh);

{ rh in [1b-40, 0x1.921fb6p-7] /\ u in [-1b-53, 1b-53] /\ v in [-1b-70, 1b-70] /\ ds in [-0x1.8cp-71, 0x1.8cp-71]
  -> (res - y) / rh in ? /\ low / rh in ? }

y - rh - lowM -> -rl * pcM - dlt + e * (Qs - 1) + Ps * ds;
res - y -> (low - lowM) - (y - rh - lowM);
(res - y) / rh -> (low - lowM) / rh - (y - rh - lowM) / rh { rh <> 0 };
$ rh in (1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8, 1b-7);
