# bound: atan_dd
# assumes: atan_dd_approx <= 0x1.25p-99
# assumes: atan_dd_t <= 0x1p-99
# assumes: atan_b_dd <= 0x1p-108
#
# The second phase of the arc tangent core (atan_dd in elementary_atan.cpp)
# for rows i >= 1: the error of y.hi + y.lo against y = B + sb (atan c +
# atan T), relative to |y.hi|, for the angles B = 0 (sb = 1), pi/2 (sb =
# -+1) and pi (sb = -1) and every row (in groups; gen_atan_rows.py writes
# the cases). Row 0 (t = n/d itself): atan_dd_row0.g, atan_dd_row0_b.g.
#   t = tH + tL = fast_two_sum(th, tl) from atan_dd_quotient.g: the exact T
#   = Tc + dT, dT = dTr (c + 2^-7), |dTr| <= atan_dd_t, |T| <= 2^-7 (1 +
#   2^-40), so |tH| below
#   0x1.0000000001p-7 and |tL| <= ulp(tH)/2 <= 2^-60;
#   atan T = PT(T) (1 + da) (atan_dd_poly.sollya), and PT(T) = PT(Tc) + dT g
#   with g a mean value of PT' = 1 - t^2 + ... over the segment, in [0.999, 1];
#   atan c = t0 + t1 + eC (the row's double-double, |eC| <= 2^-106 |t0| <
#   2^-106); B = bh + bl + eB (atan_consts.sollya).
# Every double-double operation as the code does it (see sincos_dd.g).
@rnd = float<ieee_64, ne>;

I3h = 0x1.5555555555555p-2; I3l = 0x1.5555555555555p-56;
mI3h = -0x1.5555555555555p-2; mI3l = -0x1.5555555555555p-56;
I5h = 0x1.999999999999ap-3; I5l = -0x1.999999999999ap-57;
C7 = -0x1.2492492492492p-3; C9 = 0x1.c71c71c71c71cp-4; C11 = -0x1.745d1745d1746p-4;
C13 = 0x1.3b13b13b13b14p-4; C15 = -0x1.1111111111111p-4;
I5 = I5h + I5l; mI3 = mI3h + mI3l;

# z = fast_two_sum(p.hi, p.lo + 2 tH tL), p = two_prod(tH, tH)
zph rnd= tH * tH; zpl = tH * tH - zph;
zc rnd= 2 * tH * tL;
zt rnd= zpl + zc;
zh rnd= zph + zt; zl = zph + zt - zh; Zc = zph + zt;
v rnd= C7 + zh * (C9 + zh * (C11 + zh * (C13 + zh * C15)));
wv rnd= zh * v;
dT = dTr * (c + 1b-7);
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

y = Bc + eB + SR + sb * (eC + (ATi + dT * g) * (1 + da));

#ROWHYP tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106]
#GOAL (Y - y) / yh in ?
# --- rows (generated) ---
# --- case ---
# B = 0 + 0, sb = 1, rows 1..1
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p-6] /\ t0 in [0x1.fff555bbb729bp-7, 0x1.fff555bbb729bp-7] /\ t1 in [-0x1.220c39d4dff50p-61, -0x1.220c39d4dff50p-61] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 2..2
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-5, 0x1.0000000000000p-5] /\ t0 in [0x1.ffd55bba97625p-6, 0x1.ffd55bba97625p-6] /\ t1 in [-0x1.5ec431444912cp-60, -0x1.5ec431444912cp-60] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 3..4
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.8000000000000p-5, 0x1.0000000000000p-4] /\ t0 in [0x1.7fb818430da2ap-5, 0x1.ff55bb72cfdeap-5] /\ t1 in [-0x1.c934d86d23f1dp-60, -0x1.86ef8f794f105p-63] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 5..8
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.4000000000000p-4, 0x1.0000000000000p-3] /\ t0 in [0x1.3f59f0e7c559dp-4, 0x1.fd5ba9aac2f6ep-4] /\ t1 in [-0x1.cfb654c0c3d98p-58, 0x1.f7b8f29a05987p-58] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 9..16
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.2000000000000p-3, 0x1.0000000000000p-2] /\ t0 in [0x1.1e1fafb043727p-3, 0x1.f5b75f92c80ddp-3] /\ t1 in [-0x1.054ab2c010f3dp-58, 0x1.c648d1534597ep-57] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 17..32
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.1000000000000p-2, 0x1.0000000000000p-1] /\ t0 in [0x1.09dc597d86362p-2, 0x1.dac670561bb4fp-2] /\ t1 in [-0x1.cc1ce70934c34p-56, 0x1.b6d0ba3748fa8p-56] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 33..64
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0800000000000p-1, 0x1.0000000000000p+0] /\ t0 in [0x1.e77eb7f175a34p-2, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = -1, rows 1..64
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p+0] /\ t0 in [0x1.fff555bbb729bp-7, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = 1, rows 1..64
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [1, 1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p+0] /\ t0 in [0x1.fff555bbb729bp-7, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] ->
  (Y - y) / yh in ? }
# --- case ---
# B = 0x1.921fb54442d18p+1 + 0x1.1a62633145c07p-53, sb = -1, rows 1..64
{ tH in [-0x1.0000000001p-7, 0x1.0000000001p-7] /\ tL in [-1b-60, 1b-60] /\ dTr in [-0x1p-99, 0x1p-99] /\ da in [-0x1.25p-99, 0x1.25p-99] /\ g in [0.999, 1] /\ eC in [-1b-106, 1b-106] /\ bh in [0x1.921fb54442d18p+1, 0x1.921fb54442d18p+1] /\ bl in [0x1.1a62633145c07p-53, 0x1.1a62633145c07p-53] /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p+0] /\ t0 in [0x1.fff555bbb729bp-7, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] ->
  (Y - y) / yh in ? }
# --- end of rows ---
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

Yi - y -> -eB - sb * (eC + ATi * da + dT * g * (1 + da));
(Y - y) / yh -> (Y - Yi) / yh + (Yi - y) / yh { yh <> 0 };
