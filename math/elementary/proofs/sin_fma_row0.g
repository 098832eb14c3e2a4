# bound: sin_fma_row0
# The FMA path's evaluation from a row with A = 0, B = 1 (row 0; row 128,
# A = 0, B = -1, is the same negated), which
# eval_fma reduces to h = rh, e = 0 and u = l = fl(z fl(rh ps) + rl), the other terms
# being exact zeros. The error of rh + l against sin(rh + rl + dr), relative
# to |h| = |rh| (kSinFmaRow0Err |h|), plus 2^-52 |l| for the rounding test's
# own rounding of l +- err (as in sin_fma_eval.g), for FMA_R0_MIN = 2^-20 <= |rh| <= FMA_R
# (smaller rh goes to the second phase); rh > 0 covers both signs.
# Taken as given: as in sin_fma_eval.g, but dr relative to rh + rl
# (sin_fma_reduce_rel; exact for k = 0, where r = x); the rewriting of dr
# through that ratio holds where rh + rl <> 0, a guard Gappa proves from
# rh >= 2^-20 and |rl| <= 2^-60. Split by binades of rh.
@rnd = float<ieee_64, ne>;
S3 = -0x1.5555555555555p-3; S5 = 0x1.11111110f33ep-7; S7 = -0x1.a0193dbc73c5ap-13;
C2 = -0x1p-1; C4 = 0x1.555555554991ap-5; C6 = -0x1.6c165c25a9a0fp-10;
rh = rnd(rhx); rl = rnd(rlx);
z = rnd(rh * rh);
qs = rnd(z * S7 + S5); ps = rnd(z * qs + S3);
t = rnd(rh * ps);
l = rnd(z * t + rl);
zx = rh * rh;
qsx = zx * S7 + S5; psx = zx * qsx + S3;
SP = rh + rh * zx * psx;
# sin rh from the sine polynomial's relative error (sin_fma_poly_sin):
# SP = SH (1 + es), |es| <= that bound, for every rh (where SH = SP = 0, es
# is free). Written as a quotient, no hint divides by SH, which may be 0;
# the rewritings through SH hold where 1 + es <> 0, a guard Gappa proves
# from the bounds on es when it applies them.
SH = SP / (1 + es);
qcx = zx * C6 + C4; pcx = zx * qcx + C2;
CP = 1 + zx * pcx;
T = rl + dr;
Y = SH * CT + CH * ST;
{ rh in [0x1p-20, 0x1.93p-7] /\ |rl| <= 0x1.01p-60 /\ dr / (rh + rl) in [-0x1p-92, 0x1p-92]
  /\ es in [-0x1.29a4b4p-73, 0x1.29a4b4p-73]
  /\ CP - CH in [-0x1.378762p-72, 0x1.378762p-72] /\ CH in [0x1.fff6166p-1, 1]
  /\ ST - T in [-0x1p-170, 0x1p-170] /\ 1 - CT in [0, 0x1p-118] /\ |ST| <= 0x1p-59
  -> (|rh + l - Y| + 0x1p-52 * |l|) / rh in ? }
rh + l - Y -> (l - (z * t + rl)) + (z - zx) * t + zx * (t - rh * ps) + zx * rh * (ps - psx) + SH * es + SH * (1 - CT) - (ST - T) - dr + (1 - CH) * ST { 1 + es <> 0 };
ps - psx -> (ps - (z * qs + S3)) + (z - zx) * qs + zx * (qs - qsx);
qs - qsx -> (qs - (z * S7 + S5)) + (z - zx) * S7;
dr -> (rh + rl) * (dr / (rh + rl)) { rh + rl <> 0 };
1 - CH -> (CP - CH) - zx * pcx;
$ rh in (0x1p-19, 0x1p-18, 0x1p-17, 0x1p-16, 0x1p-15, 0x1p-14, 0x1p-13, 0x1p-12, 0x1p-11, 0x1p-10, 0x1p-9, 0x1p-8, 0x1p-7);
