# bound: sincos_dd_row0 = (Y - yr) / yh
# assumes: sincos_dd_sin_approx <= 0x1.87p-111
# assumes: sincos_reduce_cw_rel <= 0x1p-103
# assumes: sincos_reduce_ph_rel <= 0x1p-103
#
# The second phase of sin and cos (eval_dd in elementary_sincos.cpp) for the
# table rows with A = 0 (k = 0 mod 128: ah = al = bl = 0, bh = +-1), where
# y = +-sin r: the error of y.hi + y.lo relative to |y.hi|, but for the
# reduction's absolute error da (sincos_reduce_cw_rel.g,
# sincos_reduce_ph_rel.g), which the absolute term of the code's bound covers:
# the reduced argument is R - dr - da, R = rh + rl, |dr| <= 2^-103 |R|, so
#   y = sin(R - dr - da) = yr - da cv,  yr = sin R - dr cv,
# with cv the cosine at some point between (|cv| <= 1), and |Y - y| <=
# |Y - yr| + |da|. By symmetry (the evaluation is odd in B and in r) bh = 1
# and rh > 0; eval_dd runs these rows only for |rh| >= 2^-40, and |rl| <=
# ulp(rh)/2 <= 2^-53 rh (two_sum, fast_two_sum).
# With A = 0 and B = 1 the code's double-double operations reduce to exact
# copies: dd_mul(b, r) = (rh, rl) and dd_add(a, .) of it the same (rh + rl is
# normalised: fast_two_sum(rh, rl) returns it), dd_mul(a, cos_tail) = 0,
# dd_mul(b, sin_tail) = sin_tail and dd_add(0, sin_tail) = sin_tail; what
# remains is y = dd_add(r, dd_mul(dd_mul(r, z), sz)), written out below as
# sincos_dd.g writes its operations (the same names).
@rnd = float<ieee_64, ne>;

I6h = 0x1.5555555555555p-3;  I6l = 0x1.5555555555555p-57;
mI6h = -0x1.5555555555555p-3; mI6l = -0x1.5555555555555p-57;
I120h = 0x1.1111111111111p-7; I120l = 0x1.1111111111111p-63;
T1 = -0x1.a01a01a01a01ap-13; T2 = 0x1.71de3a556c734p-19; T3 = -0x1.ae64567f544e4p-26; T4 = 0x1.6124613a86d09p-33;
I120 = I120h + I120l; mI6 = mI6h + mI6l;

rl = rh * uu;

# z = fast_two_sum(p.hi, p.lo + 2 rh rl), p = two_prod(rh, rh)
zph rnd= rh * rh; zpl = rh * rh - zph;
zc rnd= 2 * rh * rl;
zt rnd= zpl + zc;
zh rnd= zph + zt; zl = zph + zt - zh; Zc = zph + zt;
t rnd= zh * (T1 + zh * (T2 + zh * (T3 + zh * T4)));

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
m3ph rnd= rh * zh; m3pl = rh * zh - m3ph;
m3c rnd= rh * zl + rl * zh; m3v rnd= m3pl + m3c;
m3h rnd= m3ph + m3v; m3l = m3ph + m3v - m3h; M3 = m3ph + m3v;
m4ph rnd= m3h * szh; m4pl = m3h * szh - m4ph;
m4c rnd= m3h * szl + m3l * szh; m4v rnd= m4pl + m4c;
m4h rnd= m4ph + m4v; m4l = m4ph + m4v - m4h; M4 = m4ph + m4v;
ysh rnd= rh + m4h; ysl = rh + m4h - ysh;
yw rnd= rl + m4l; yv rnd= ysl + yw;
yh rnd= ysh + yv; yl = ysh + yv - yh; Y = ysh + yv;

# The same operations, exact, on exact values.
R = rh + rl;
Zi = R * R;
ti = Zi * (T1 + Zi * (T2 + Zi * (T3 + Zi * T4)));
A1i = I120 + ti;
M1i = Zi * A1i;
SZi = mI6 + M1i;
M3i = R * Zi;
M4i = M3i * SZi;
# Yi = R + M4i = PsD(R), and sin R = PsD(R) (1 + ds) (sincos_poly.sollya).
Yi = R + M4i;
yr = Yi * (1 + ds) - R * vr * cv;

{ rh in [1b-40, 0x1.921fb6p-7] /\ uu in [-1b-53, 1b-53] /\ ds in [-0x1.87p-111, 0x1.87p-111]
  /\ vr in [-1b-103, 1b-103] /\ cv in [-1, 1]
  -> (Y - yr) / yh in ? }

Zc - Zi -> (zt - (zpl + zc)) + (zc - 2 * rh * rl) - rl * rl;
zh - Zi -> (Zc - Zi) - zl;
A1 - A1i -> (a1v - (a1sl + I120l)) + (t - ti);
M1 - M1i -> (m1v - (m1pl + m1c)) + (m1c - (zh * a1l + zl * a1h)) - zl * a1l + (Zc - Zi) * A1 + Zi * (A1 - A1i);
SZ - SZi -> (szv - (szsl + szw)) + (szw - (mI6l + m1l)) + (M1 - M1i);
M3 - M3i -> (m3v - (m3pl + m3c)) + (m3c - (rh * zl + rl * zh)) - rl * zl + R * (Zc - Zi);
M4 - M4i -> (m4v - (m4pl + m4c)) + (m4c - (m3h * szl + m3l * szh)) - m3l * szl + (M3 - M3i) * SZ + M3i * (SZ - SZi);
Y - Yi -> (yv - (ysl + yw)) + (yw - (rl + m4l)) + (M4 - M4i);
Yi - yr -> -Yi * ds + R * vr * cv;
(Y - yr) / yh -> (Y - Yi) / yh + (Yi - yr) / yh { yh <> 0 };
$ rh in (1b-39, 1b-38, 1b-37, 1b-36, 1b-35, 1b-34, 1b-33, 1b-32, 1b-31, 1b-30, 1b-29, 1b-28, 1b-27, 1b-26, 1b-25, 1b-24, 1b-23, 1b-22, 1b-21, 1b-20, 1b-19, 1b-18, 1b-17, 1b-16, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 1b-10, 1b-9, 1b-8, 1b-7);
