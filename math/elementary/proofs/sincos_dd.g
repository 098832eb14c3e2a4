# bound: sincos_dd
# assumes: sincos_dd_sin_approx <= 0x1.87p-111
# assumes: sincos_dd_cos_approx <= 0x1.d7p-103
# assumes: sincos_reduce_cw <= 0x1p-109
# assumes: sincos_reduce_ph <= 0x1p-109
#
# The second phase of sin and cos (eval_dd in elementary_sincos.cpp): the
# error of y.hi + y.lo against y = A cos r + B sin r, relative to |y.hi|, for
# the table rows 1..64 (the others equal one of these up to signs, see
# gen_sincos_rows.py, which writes the cases below) and |r| <= RHO. Row 0
# (A = 0, the result +-sin r with |r| >= 2^-40) is sincos_dd_row0.g's.
#
# The inputs as in sincos_fast.g (rh, rl, the table's eA, eB, the reduction's
# dlt), and:
#   dc, ds   the errors of the second phase's polynomials at R = rh + rl
#            (sincos_poly.sollya): cos R = PcD(R) + dc, sin R = PsD(R) (1 + ds);
#   dv       y(r) = y(R) - dlt y'(v) for some v between (mean value theorem),
#            and |y'| = |B cos - A sin| <= sqrt(A^2 + B^2) = 1.
# Every double-double operation is written out as the code does it:
#   dd_add(x, w): two_sum(xh, wh) = sh + sl exactly, v = RN(sl + RN(xl + wl)),
#     then fast_two_sum(sh, v) = h + l exactly (|sh| >= |v| here: no sum
#     below cancels more than a few bits);
#   dd_mul(x, w): two_prod(xh, wh) = ph + pl exactly, v = RN(pl + RN(RN(xh wl)
#     + RN(xl wh))), fast_two_sum(ph, v) = h + l exactly.
# Each operation's value K = h + l is compared with the exact operation on
# the exact values before it (Ki); the hints below spell out K - Ki.
@rnd = float<ieee_64, ne>;

I6h = 0x1.5555555555555p-3;  I6l = 0x1.5555555555555p-57;
mI6h = -0x1.5555555555555p-3; mI6l = -0x1.5555555555555p-57;
I24h = 0x1.5555555555555p-5; I24l = 0x1.5555555555555p-59;
I120h = 0x1.1111111111111p-7; I120l = 0x1.1111111111111p-63;
mhalf = -0.5;
T1 = -0x1.a01a01a01a01ap-13; T2 = 0x1.71de3a556c734p-19; T3 = -0x1.ae64567f544e4p-26; T4 = 0x1.6124613a86d09p-33;
U1 = -0x1.6c16c16c16c17p-10; U2 = 0x1.a01a01a01a01ap-16; U3 = -0x1.27e4fb7789f5cp-22; U4 = 0x1.1eed8eff8d898p-29;
I24 = I24h + I24l; I120 = I120h + I120l; mI6 = mI6h + mI6l;

# z = fast_two_sum(p.hi, p.lo + 2 rh rl), p = two_prod(rh, rh)
zph rnd= rh * rh; zpl = rh * rh - zph;
zc rnd= 2 * rh * rl;
zt rnd= zpl + zc;
zh rnd= zph + zt; zl = zph + zt - zh; Zc = zph + zt;
t rnd= zh * (T1 + zh * (T2 + zh * (T3 + zh * T4)));
u rnd= zh * (U1 + zh * (U2 + zh * (U3 + zh * U4)));

# The code.
a1sh rnd= I120h + t; a1sl = I120h + t - a1sh;
a1v rnd= a1sl + I120l;
a1h rnd= a1sh + a1v; a1l = a1sh + a1v - a1h; A1 = a1sh + a1v;
m1ph rnd= zh * a1h; m1pl = zh * a1h - m1ph;
m1c rnd= zh * a1l + zl * a1h; m1v rnd= m1pl + m1c;
m1h rnd= m1ph + m1v; m1l = m1ph + m1v - m1h; M1 = m1ph + m1v;
szsh rnd= mI6h + m1h; szsl = mI6h + m1h - szsh;
szw rnd= mI6l + m1l; szv rnd= szsl + szw;
szh rnd= szsh + szv; szl = szsh + szv - szh; SZ = szsh + szv;
a2sh rnd= I24h + u; a2sl = I24h + u - a2sh;
a2v rnd= a2sl + I24l;
a2h rnd= a2sh + a2v; a2l = a2sh + a2v - a2h; A2 = a2sh + a2v;
m2ph rnd= zh * a2h; m2pl = zh * a2h - m2ph;
m2c rnd= zh * a2l + zl * a2h; m2v rnd= m2pl + m2c;
m2h rnd= m2ph + m2v; m2l = m2ph + m2v - m2h; M2 = m2ph + m2v;
czsh rnd= mhalf + m2h; czsl = mhalf + m2h - czsh;
czv rnd= czsl + m2l;
czh rnd= czsh + czv; czl = czsh + czv - czh; CZ = czsh + czv;
m3ph rnd= rh * zh; m3pl = rh * zh - m3ph;
m3c rnd= rh * zl + rl * zh; m3v rnd= m3pl + m3c;
m3h rnd= m3ph + m3v; m3l = m3ph + m3v - m3h; M3 = m3ph + m3v;
m4ph rnd= m3h * szh; m4pl = m3h * szh - m4ph;
m4c rnd= m3h * szl + m3l * szh; m4v rnd= m4pl + m4c;
m4h rnd= m4ph + m4v; m4l = m4ph + m4v - m4h; M4 = m4ph + m4v;
m5ph rnd= zh * czh; m5pl = zh * czh - m5ph;
m5c rnd= zh * czl + zl * czh; m5v rnd= m5pl + m5c;
m5h rnd= m5ph + m5v; m5l = m5ph + m5v - m5h; M5 = m5ph + m5v;
m6ph rnd= bh * rh; m6pl = bh * rh - m6ph;
m6c rnd= bh * rl + bl * rh; m6v rnd= m6pl + m6c;
m6h rnd= m6ph + m6v; m6l = m6ph + m6v - m6h; M6 = m6ph + m6v;
d1sh rnd= ah + m6h; d1sl = ah + m6h - d1sh;
d1w rnd= al + m6l; d1v rnd= d1sl + d1w;
d1h rnd= d1sh + d1v; d1l = d1sh + d1v - d1h; D1 = d1sh + d1v;
m7ph rnd= ah * m5h; m7pl = ah * m5h - m7ph;
m7c rnd= ah * m5l + al * m5h; m7v rnd= m7pl + m7c;
m7h rnd= m7ph + m7v; m7l = m7ph + m7v - m7h; M7 = m7ph + m7v;
m8ph rnd= bh * m4h; m8pl = bh * m4h - m8ph;
m8c rnd= bh * m4l + bl * m4h; m8v rnd= m8pl + m8c;
m8h rnd= m8ph + m8v; m8l = m8ph + m8v - m8h; M8 = m8ph + m8v;
d2sh rnd= m7h + m8h; d2sl = m7h + m8h - d2sh;
d2w rnd= m7l + m8l; d2v rnd= d2sl + d2w;
d2h rnd= d2sh + d2v; d2l = d2sh + d2v - d2h; D2 = d2sh + d2v;
ysh rnd= d1h + d2h; ysl = d1h + d2h - ysh;
yw rnd= d1l + d2l; yv rnd= ysl + yw;
yh rnd= ysh + yv; yl = ysh + yv - yh; Y = ysh + yv;

# The same operations, exact, on exact values.
R = rh + rl; Ae = ah + al; Be = bh + bl;
Zi = R * R;
ti = Zi * (T1 + Zi * (T2 + Zi * (T3 + Zi * T4)));
ui = Zi * (U1 + Zi * (U2 + Zi * (U3 + Zi * U4)));
A1i = I120 + ti;
M1i = Zi * A1i;
SZi = mI6 + M1i;
A2i = I24 + ui;
M2i = Zi * A2i;
CZi = mhalf + M2i;
M3i = R * Zi;
M4i = M3i * SZi;
M5i = Zi * CZi;
M6i = Be * R;
D1i = Ae + M6i;
M7i = Ae * M5i;
M8i = Be * M4i;
D2i = M7i + M8i;
Yi = D1i + D2i;

# Yi = Ae PcD(R) + Be PsD(R); the exact value.
PcDR = 1 + Zi * CZi;
PsDR = R + M3i * SZi;
y = (Ae + eA) * (PcDR + dc) + (Be + eB) * PsDR * (1 + ds) - dlt * dv;

#ROWHYP rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1]
#GOAL (Y - y) / yh in ?
# --- rows (generated) ---
# --- case ---
# rows 1..1
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1] ->
  ah in [0x1.92155f7a3667ep-6, 0x1.92155f7a3667ep-6] /\ al in [-0x1.b1d63091a0130p-64, -0x1.b1d63091a0130p-64] /\ bh in [0x1.ffd886084cd0dp-1, 0x1.ffd886084cd0dp-1] /\ bl in [-0x1.1354d4556e4cbp-55, -0x1.1354d4556e4cbp-55] /\ eA in [-1b-110, 1b-110] /\ eB in [-1b-105, 1b-105] ->
  (Y - y) / yh in ? }
# --- case ---
# rows 2..2
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1] ->
  ah in [0x1.91f65f10dd814p-5, 0x1.91f65f10dd814p-5] /\ al in [-0x1.912bd0d569a90p-61, -0x1.912bd0d569a90p-61] /\ bh in [0x1.ff621e3796d7ep-1, 0x1.ff621e3796d7ep-1] /\ bl in [-0x1.c57bc2e24aa15p-57, -0x1.c57bc2e24aa15p-57] /\ eA in [-1b-109, 1b-109] /\ eB in [-1b-105, 1b-105] ->
  (Y - y) / yh in ? }
# --- case ---
# rows 3..8
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1] ->
  ah in [0x1.2d52092ce19f6p-4, 0x1.8f8b83c69a60bp-3] /\ al in [-0x1.26d19b9ff8d82p-57, 0x1.531ff779ddac6p-57] /\ bh in [0x1.f6297cff75cb0p-1, 0x1.fe9cdad01883ap-1] /\ bl in [-0x1.87df6378811c7p-55, 0x1.1ec8668ecaceep-55] /\ eA in [-1b-107, 1b-107] /\ eB in [-1b-105, 1b-105] ->
  (Y - y) / yh in ? }
# --- case ---
# rows 9..20
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1] ->
  ah in [0x1.c0b826a7e4f63p-3, 0x1.e2b5d3806f63bp-2] /\ al in [-0x1.5d28da2c4612dp-56, 0x1.824c20ab7aa9ap-56] /\ bh in [0x1.c38b2f180bdb1p-1, 0x1.f38f3ac64e589p-1] /\ bl in [-0x1.4ef5295d25af2p-55, 0x1.83c37c6107db3p-55] /\ eA in [-1b-106, 1b-106] /\ eB in [-1b-105, 1b-105] ->
  (Y - y) / yh in ? }
# --- case ---
# rows 21..64
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.d7p-103, 0x1.d7p-103] /\ ds in [-0x1.87p-111, 0x1.87p-111] /\ dv in [-1, 1] ->
  ah in [0x1.f8ba4dbf89abap-2, 0x1.0000000000000p+0] /\ al in [-0x1.ef23b69abe4f1p-55, 0x1.b25dd267f6600p-55] /\ bh in [0x0.0p+0, 0x1.bd7c0ac6f952ap-1] /\ bl in [-0x1.ef23b69abe4f1p-55, 0x1.b25dd267f6600p-55] /\ eA in [-1b-104, 1b-104] /\ eB in [-1b-105, 1b-105] ->
  (Y - y) / yh in ? }
# --- end of rows ---
# --- hints ---
Zc - Zi -> (zt - (zpl + zc)) + (zc - 2 * rh * rl) - rl * rl;
zh - Zi -> (Zc - Zi) - zl;
A1 - A1i -> (a1v - (a1sl + I120l)) + (t - ti);
M1 - M1i -> (m1v - (m1pl + m1c)) + (m1c - (zh * a1l + zl * a1h)) - zl * a1l + (Zc - Zi) * A1 + Zi * (A1 - A1i);
SZ - SZi -> (szv - (szsl + szw)) + (szw - (mI6l + m1l)) + (M1 - M1i);
A2 - A2i -> (a2v - (a2sl + I24l)) + (u - ui);
M2 - M2i -> (m2v - (m2pl + m2c)) + (m2c - (zh * a2l + zl * a2h)) - zl * a2l + (Zc - Zi) * A2 + Zi * (A2 - A2i);
CZ - CZi -> (czv - (czsl + m2l)) + (M2 - M2i);
M3 - M3i -> (m3v - (m3pl + m3c)) + (m3c - (rh * zl + rl * zh)) - rl * zl + R * (Zc - Zi);
M4 - M4i -> (m4v - (m4pl + m4c)) + (m4c - (m3h * szl + m3l * szh)) - m3l * szl + (M3 - M3i) * SZ + M3i * (SZ - SZi);
M5 - M5i -> (m5v - (m5pl + m5c)) + (m5c - (zh * czl + zl * czh)) - zl * czl + (Zc - Zi) * CZ + Zi * (CZ - CZi);
M6 - M6i -> (m6v - (m6pl + m6c)) + (m6c - (bh * rl + bl * rh)) - bl * rl;
D1 - D1i -> (d1v - (d1sl + d1w)) + (d1w - (al + m6l)) + (M6 - M6i);
M7 - M7i -> (m7v - (m7pl + m7c)) + (m7c - (ah * m5l + al * m5h)) - al * m5l + Ae * (M5 - M5i);
M8 - M8i -> (m8v - (m8pl + m8c)) + (m8c - (bh * m4l + bl * m4h)) - bl * m4l + Be * (M4 - M4i);
D2 - D2i -> (d2v - (d2sl + d2w)) + (d2w - (m7l + m8l)) + (M7 - M7i) + (M8 - M8i);
Y - Yi -> (yv - (ysl + yw)) + (yw - (d1l + d2l)) + (D1 - D1i) + (D2 - D2i);

Yi - y -> -eA * (PcDR + dc) - Ae * dc - eB * PsDR * (1 + ds) - Be * PsDR * ds + dlt * dv;
(Y - y) / yh -> (Y - Yi) / yh + (Yi - y) / yh { yh <> 0 };
