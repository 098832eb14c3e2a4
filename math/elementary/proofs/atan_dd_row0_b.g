# bound: atan_dd_row0_b
# assumes: atan_dd_approx <= 0x1.25p-99
# assumes: atan_dd_q0 <= 0x1.dp-100
# assumes: atan_dd_q0_low <= 0x1.acp-50
# assumes: atan_b_dd <= 0x1p-108
#
# The second phase of the arc tangent core (atan_dd in elementary_atan.cpp)
# for row 0 with the angles B = pi/2 (sb = -+1) and pi (sb = -1): the error
# of y.hi + y.lo against y = B + sb atan T, T = n/d, relative to |y.hi| (at
# least pi/2 - atan 2^-7). The reduced argument, the polynomial and the
# operations as in atan_dd_row0.g (B = 0), with B = bh + bl + eB
# (atan_consts.sollya); 0 <= T <= 2^-7 (1 + 2^-49) here, as one interval.
@rnd = float<ieee_64, ne>;

I3h = 0x1.5555555555555p-2; I3l = 0x1.5555555555555p-56;
mI3h = -0x1.5555555555555p-2; mI3l = -0x1.5555555555555p-56;
I5h = 0x1.999999999999ap-3; I5l = -0x1.999999999999ap-57;
C7 = -0x1.2492492492492p-3; C9 = 0x1.c71c71c71c71cp-4; C11 = -0x1.745d1745d1746p-4;
C13 = 0x1.3b13b13b13b14p-4; C15 = -0x1.1111111111111p-4;
I5 = I5h + I5l; mI3 = mI3h + mI3l;

# Row 0 holds atan 0 = 0 + 0.
t0 = 0; t1 = 0;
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

# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = -1
{ tH in [0, 1b-7] /\ wq in [-0x1.adp-50, 0x1.adp-50] /\ eq in [-0x1.d1p-100, 0x1.d1p-100]
  /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54]
  /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] -> (Y - y) / yh in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = 1
{ tH in [0, 1b-7] /\ wq in [-0x1.adp-50, 0x1.adp-50] /\ eq in [-0x1.d1p-100, 0x1.d1p-100]
  /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54]
  /\ sb in [1, 1] /\ eB in [-0x1p-108, 0x1p-108] -> (Y - y) / yh in ? }
# --- case ---
# B = 0x1.921fb54442d18p+1 + 0x1.1a62633145c07p-53, sb = -1
{ tH in [0, 1b-7] /\ wq in [-0x1.adp-50, 0x1.adp-50] /\ eq in [-0x1.d1p-100, 0x1.d1p-100]
  /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ bh in [0x1.921fb54442d18p+1, 0x1.921fb54442d18p+1] /\ bl in [0x1.1a62633145c07p-53, 0x1.1a62633145c07p-53]
  /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] -> (Y - y) / yh in ? }
# --- hints ---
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
