# bound: sin_fma_small
# sin x without table for 2^-26 <= |x| < 2^-7 (elementary_sincos.cpp,
# sin_small_fma): x + fl(fl(x z) ps), z = fl(x^2) and ps as in polys_fma, against
# sin x, relative to |x| (kSinFmaSmallErr |x|), plus 2^-52 |l| for the
# rounding test's own rounding of l +- err (as in sin_fma_eval.g). x > 0
# covers both signs.
# Taken as given: the sine polynomial's error (sin_fma_poly.sollya).
# Split by binades of x.
@rnd = float<ieee_64, ne>;
S3 = -0x1.5555555555555p-3; S5 = 0x1.11111110f33ep-7; S7 = -0x1.a0193dbc73c5ap-13;
x = rnd(xx);
z = rnd(x * x);
qs = rnd(z * S7 + S5); ps = rnd(z * qs + S3);
xz = rnd(x * z);
l = rnd(xz * ps);
zx = x * x;
qsx = zx * S7 + S5; psx = zx * qsx + S3;
SP = x + x * zx * psx;
# sin x from the sine polynomial's relative error (sin_fma_poly_sin):
# SP = SH (1 + es), |es| <= that bound, for every x (where SH = SP = 0, es
# is free). Written as a quotient, no hint divides by SH, which may be 0;
# the rewritings through SH hold where 1 + es <> 0, a guard Gappa proves
# from the bounds on es when it applies them.
SH = SP / (1 + es);
{ x in [0x1p-26, 0x1p-7] /\ es in [-0x1.29a4b4p-73, 0x1.29a4b4p-73]
  -> (|x + l - SH| + 0x1p-52 * |l|) / x in ? }
x + l - SH -> (l - xz * ps) + (xz - x * zx) * ps + x * zx * (ps - psx) + SH * es { 1 + es <> 0 };
ps - psx -> (ps - (z * qs + S3)) + (z - zx) * qs + zx * (qs - qsx);
qs - qsx -> (qs - (z * S7 + S5)) + (z - zx) * S7;
xz - x * zx -> (xz - x * z) + x * (z - zx);
$ x in (0x1p-25, 0x1p-24, 0x1p-23, 0x1p-22, 0x1p-21, 0x1p-20, 0x1p-19, 0x1p-18, 0x1p-17, 0x1p-16, 0x1p-15, 0x1p-14, 0x1p-13, 0x1p-12, 0x1p-11, 0x1p-10, 0x1p-9, 0x1p-8);
