# bound: atan_large_fma = ERR / Y
# bound: atan_large_fma_low = lo / Y
# Relative rounding error of atan_large_fma (elementary_atan.cpp), atan|x| for
# 1 < |x| < 2^53: y = K - atan t, K = pi/2 - atan c = kh + kl (table, pi/4 <=
# kh <= pi/2, |kl| <= 2^-53), t = th + TL with th = RN(num/dh) (|th| < 2^-6.99
# for every row, checked by gen_tables.cpp) and TL the exact rest, |TL| <=
# 2^-52 |th| < 1.07 2^-59; tl = RN(RN(rem - th dl)/dh) is within 2^-51.4 |TL| < 2^-110 of TL (two
# roundings, and dh for dh + dl, |dl| <= 2^-53 dh) plus nothing else, rem =
# num - th dh being exact (FMA). The error is measured against the value of
# the polynomial at th plus TL (the rest of the odd polynomial's change from
# th to t, 3 t^2 P TL, is below 2^-72 |y|: counted in bounds.txt), relative to
# it. Exact by construction, not rounded here: hi + e = kh - th (Fast2Sum,
# kh > |th|). Also |lo| / |Y| (atan_large_fma_low): the rounding test's sums
# lo +- err are rounded, by up to 2^-53 (|lo| + err), which bounds.txt adds.
@rnd = float<ieee_64, ne>;
A3 = -0x1.5555555555555p-2; A5 = 0x1.999999999999ap-3; A7 = -0x1.2492492492492p-3; A9 = 0x1.c71c71c71c71cp-4;
th = rnd(th_);
kh = rnd(kh_);
kl = rnd(kl_);
tl = rnd(tl_);
z = rnd(th * th);
z2 = rnd(z * z);
pz = rnd(z * rnd(z2 * rnd(z * A9 + A7) + rnd(z * A5 + A3)));
hi = rnd(kh - th);
e = -(hi - (kh - th));
lo = rnd(rnd(e + kl) - rnd(th * pz + tl));
Z = th * th;
PZ = Z * ((Z * Z) * (Z * A9 + A7) + (Z * A5 + A3));
Y = hi + (e + kl) - (th * PZ + TL);
ERR = lo - ((e + kl) - (th * PZ + TL));
{ th in [-0x1.02p-7, 0x1.02p-7] /\ kh in [0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0] /\ kl in [-0x1p-53, 0x1p-53]
  /\ TL in [-0x1.1p-59, 0x1.1p-59] /\ tl - TL in [-0x1p-110, 0x1p-110]
  -> lo / Y in ? /\ ERR / Y in ? }
