# bound: atan_dd_row0
# assumes: atan_dd_approx <= 0x1.25p-99
# assumes: atan_dd_q0 <= 0x1.dp-100
# assumes: atan_dd_q0_low <= 0x1.acp-50
#
# The second phase of the arc tangent core (atan_dd in elementary_atan.cpp)
# for row 0 with B = 0 (atan2 with x > 0, atan |x| <= 1, acos x for x near 1):
# the error of y.hi + y.lo against y = atan T, T = n/d, relative to |y.hi|.
# The rows i >= 1 and row 0 with B = pi/2 or pi: atan_dd.g, atan_dd_row0_b.g.
#   t = tH + tL = quotient(a) = qh + ql, not normalised: T = (tH + tL)(1 + eq)
#   and tL = wq tH (atan_dd_quotient0.g: |eq| below atan_dd_q0 / (1 -
#   atan_dd_q0), |wq| below atan_dd_q0_low (1 + 2^-48)). Row 0 is the one of
#   qh <= 2^-7 (64 qh rounds to 0), and qh >= 2^-58 (the callers keep n >=
#   2^-57 d); T >= 0, so tH > 0 here.
#   atan T = PT(T) (1 + da) (atan_dd_poly.sollya: |T| <= 2^-7 (1 + 2^-49)),
#   and PT(T) = PT(Tc) + dT g with g a mean value of PT' over the segment,
#   in [0.999, 1].
# The operations as atan_dd.g writes them, with the row's atan c = 0 + 0;
# with B = 0 the sums K = B + 0 and y = K + at are exact, and the slices of
# tH (one per binade) let the absolute bounds Gappa finds become relative.
@rnd = float<ieee_64, ne>;

I3h = 0x1.5555555555555p-2; I3l = 0x1.5555555555555p-56;
mI3h = -0x1.5555555555555p-2; mI3l = -0x1.5555555555555p-56;
I5h = 0x1.999999999999ap-3; I5l = -0x1.999999999999ap-57;
C7 = -0x1.2492492492492p-3; C9 = 0x1.c71c71c71c71cp-4; C11 = -0x1.745d1745d1746p-4;
C13 = 0x1.3b13b13b13b14p-4; C15 = -0x1.1111111111111p-4;
I5 = I5h + I5l; mI3 = mI3h + mI3l;

# Row 0 holds atan 0 = 0 + 0; B = 0, sb = 1.
t0 = 0; t1 = 0; bh = 0; bl = 0; sb = 1; eB = 0;
tL = tH * wq;

# z = fast_two_sum(p.hi, p.lo + 2 tH tL), p = two_prod(tH, tH)
zph rnd= tH * tH; zpl = tH * tH - zph;
zc rnd= 2 * tH * tL;
zt rnd= zpl + zc;
zh rnd= zph + zt; zl = zph + zt - zh; Zc = zph + zt;
v rnd= C7 + zh * (C9 + zh * (C11 + zh * (C13 + zh * C15)));
wv rnd= zh * v;
sr0 = sb * t0; sr1 = sb * t1; SR = sr0 + sr1; Bc = bh + bl;

# The code.
a5sh rnd= I5h + wv; a5sl = I5h + wv - a5sh;
a5v rnd= a5sl + I5l;
a5h rnd= a5sh + a5v; a5l = a5sh + a5v - a5h; A5 = a5sh + a5v;
m1ph rnd= zh * a5h; m1pl = zh * a5h - m1ph;
m1c rnd= zh * a5l + zl * a5h; m1v rnd= m1pl + m1c;
m1h rnd= m1ph + m1v; m1l = m1ph + m1v - m1h; M1 = m1ph + m1v;
szsh rnd= mI3h + m1h; szsl = mI3h + m1h - szsh;
szw rnd= mI3l + m1l; szv rnd= szsl + szw;
szh rnd= szsh + szv; szl = szsh + szv - szh; SZ = szsh + szv;
m2ph rnd= tH * zh; m2pl = tH * zh - m2ph;
m2c rnd= tH * zl + tL * zh; m2v rnd= m2pl + m2c;
m2h rnd= m2ph + m2v; m2l = m2ph + m2v - m2h; M2 = m2ph + m2v;
m3ph rnd= m2h * szh; m3pl = m2h * szh - m3ph;
m3c rnd= m2h * szl + m2l * szh; m3v rnd= m3pl + m3c;
m3h rnd= m3ph + m3v; m3l = m3ph + m3v - m3h; M3 = m3ph + m3v;
atsh rnd= tH + m3h; atsl = tH + m3h - atsh;
atw rnd= tL + m3l; atv rnd= atsl + atw;
ath rnd= atsh + atv; atl = atsh + atv - ath; AT = atsh + atv;
sath = sb * ath; satl = sb * atl; SAT = sath + satl;
ksh rnd= bh + sr0; ksl = bh + sr0 - ksh;
kw rnd= bl + sr1; kv rnd= ksl + kw;
kh rnd= ksh + kv; kl = ksh + kv - kh; K = ksh + kv;
ysh rnd= kh + sath; ysl = kh + sath - ysh;
yw rnd= kl + satl; yv rnd= ysl + yw;
yh rnd= ysh + yv; yl = ysh + yv - yh; Y = ysh + yv;

# The same operations, exact, on exact values.
Tc = tH + tL;
Zi = Tc * Tc;
wvi = Zi * (C7 + Zi * (C9 + Zi * (C11 + Zi * (C13 + Zi * C15))));
A5i = I5 + wvi;
M1i = Zi * A5i;
SZi = mI3 + M1i;
M2i = Tc * Zi;
M3i = M2i * SZi;
ATi = Tc + M3i;
Ki = Bc + SR;
SATi = sb * ATi;
Yi = Ki + SATi;

# The exact T = Tc (1 + eq) (atan_dd_quotient0.g).
dT = Tc * eq;
y = Bc + eB + sb * (ATi + dT * g) * (1 + da);

{ tH in [1b-58, 1b-7] /\ wq in [-0x1.adp-50, 0x1.adp-50] /\ eq in [-0x1.d1p-100, 0x1.d1p-100]
  /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1]
  -> (Y - y) / yh in ? }
Zc - Zi -> (zt - (zpl + zc)) + (zc - 2 * tH * tL) - tL * tL;
zh - Zi -> (Zc - Zi) - zl;
SAT - SATi -> sb * (AT - ATi);
A5 - A5i -> (a5v - (a5sl + I5l)) + (wv - wvi);
M1 - M1i -> (m1v - (m1pl + m1c)) + (m1c - (zh * a5l + zl * a5h)) - zl * a5l + (Zc - Zi) * A5 + Zi * (A5 - A5i);
SZ - SZi -> (szv - (szsl + szw)) + (szw - (mI3l + m1l)) + (M1 - M1i);
M2 - M2i -> (m2v - (m2pl + m2c)) + (m2c - (tH * zl + tL * zh)) - tL * zl + Tc * (Zc - Zi);
M3 - M3i -> (m3v - (m3pl + m3c)) + (m3c - (m2h * szl + m2l * szh)) - m2l * szl + (M2 - M2i) * SZ + M2i * (SZ - SZi);
AT - ATi -> (atv - (atsl + atw)) + (atw - (tL + m3l)) + (M3 - M3i);
K - Ki -> (kv - (ksl + kw)) + (kw - (bl + sr1));
Y - Yi -> (yv - (ysl + yw)) + (yw - (kl + satl)) + (K - Ki) + (SAT - SATi);

Yi - y -> -eB - sb * (ATi * da + dT * g * (1 + da));
(Y - y) / yh -> (Y - Yi) / yh + (Yi - y) / yh { yh <> 0 };
# With B = 0: Yi = ATi = Tc + M3i; the ratios to yh near 1.
(Yi - y) / yh -> -(ATi / yh) * da - (Tc / yh) * eq * g * (1 + da) { yh <> 0 };
ATi / yh -> 1 - (Y - Yi) / yh + yl / yh { yh <> 0 };
Tc / yh -> ATi / yh - M3i / yh { yh <> 0 };
$ tH in (1b-57, 1b-56, 1b-55, 1b-54, 1b-53, 1b-52, 1b-51, 1b-50, 1b-49, 1b-48, 1b-47, 1b-46, 1b-45, 1b-44, 1b-43, 1b-42, 1b-41, 1b-40, 1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8);
