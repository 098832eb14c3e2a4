# bound: float_sincos_row0 = (s - yr) / s
# assumes: sincos_fast_sin_approx <= 0x1.8cp-71
# assumes: float_sincos_reduce_rel <= 0x1.00001p-52
#
# The float sine and cosine's shortcut (sincos_core in elementary_float.cpp)
# for the rows with A = 0 (the sine's rows k = 0 mod 128, the cosine's
# k = 64 mod 128: sa or ca is +-0 and the other +-1), where both formulas
# reduce to s = RN(r + RN(r ps)) up to the sign (the products by +-1 and the
# sums with zeros are exact): the error against y = +-sin rx relative to |s|,
# but for the reduction's absolute error da (float_sincos_reduce_rel.g),
# which SC_ERR_ABS covers: rx = r - dr - da, |dr| <= 2^-52 (1 + 2^-20) |r|,
# so y = sin(r - dr - da) = yr - da cv,  yr = sin r - dr cv,
# cv a cosine (|cv| <= 1), and |s - y| <= |s - yr| + |da|.
# sin r = Ps(r) (1 + ds) (sincos_poly.sollya; |r| <= RHO); by symmetry r > 0,
# and r >= 2^-70 (rx >= 2^-69, see float_sincos_reduce_rel.g).
@rnd = float<ieee_64, ne>;
S3 = -0x1.5555555555555p-3;
S5 = 0x1.1111111111111p-7;
S7 = -0x1.a01a01a01a01ap-13;

z rnd= r * r;
ps rnd= z * (S3 + z * (S5 + z * S7));
psr rnd= r * ps;
s rnd= r + psr;

zM = r * r;
psM = zM * (S3 + zM * (S5 + zM * S7));
Ps = r + r * psM;
yr = Ps * (1 + ds) - r * vr * cv;

{ r in [1b-70, 0x1.921fb6p-7] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] /\ vr in [-0x1.00001p-52, 0x1.00001p-52] /\ cv in [-1, 1]
  -> (s - yr) / s in ? }
s - yr -> (s - (r + psr)) + (psr - r * ps) + r * (ps - psM) - Ps * ds + r * vr * cv;
(s - yr) / s -> (s - (r + psr)) / s + ((psr - r * ps) + r * (ps - psM) - Ps * ds + r * vr * cv) / s { s <> 0 };
$ r in (1b-69, 1b-68, 1b-67, 1b-66, 1b-65, 1b-64, 1b-63, 1b-62, 1b-61, 1b-60, 1b-59, 1b-58, 1b-57, 1b-56, 1b-55, 1b-54, 1b-53, 1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40, 1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8, 1b-7);
