# bound: float_atan2
# assumes: float_atan_approx0 <= 0x1.e6p-58
# assumes: atan_b_dd <= 0x1p-108
#
# The float atan2 shortcut (atan2_fast in elementary_float.cpp): r =
# RN(Bhi + RN(sb y0 + Blo)), y0 = taylor8 of the row of q = RN(n/d), against
# f = B + sb atan(n/d), relative to |r| (the decision uses AT_ERR_REL |r|);
# for B = 0 every row 1..64 (in groups), for B = pi/2 (sb = -+1) and pi
# (sb = -1) every row 0..64 at once (|f| >= pi/4). B = 0 with row 0:
# float_atan2_row0.g.
#   q = RN(Q), Q = n/d in [2^-277, 1] (normal): Q = q (1 + eq), |eq| <=
#   2^-53 (1 + 2^-52); atan Q = atan q + q eq dd, dd = 1/(1 + v^2) for some
#   v between (mean value), in [1/2, 1];
#   atan(c + h) = PA8(h) (1 + da), h = q - c exact, |h| <= 2^-7
#   (float_poly.sollya); B = bh + bl + eB (atan_consts.sollya).
@rnd = float<ieee_64, ne>;
q = c + h;
h2 rnd= h * h;
h4 rnd= h2 * h2;
p rnd= h2 * (((t4 + h * t5) + h2 * (t6 + h * t7)) + h4 * ((t8 + h * t9) + h2 * t10));
y0 rnd= t0 + (t2 * h + (t1 + p));
r rnd= bh + (sb * y0 + bl);

h2M = h * h;
h4M = h2M * h2M;
pM = h2M * (((t4 + h * t5) + h2M * (t6 + h * t7)) + h4M * ((t8 + h * t9) + h2M * t10));
PA = t0 + (t2 * h + (t1 + pM));
rM = bh + (sb * PA + bl);
f = bh + bl + eB + sb * (PA * (1 + da) + q * eq * dd);

#ROWHYP h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1]
#GOAL (r - f) / r in ?
# --- rows (generated) ---
# --- case ---
# B = 0 + 0, sb = 1, rows 1..1
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-6, 0x1.0000000000000p-6] /\ t0 in [0x1.fff555bbb729bp-7, 0x1.fff555bbb729bp-7] /\ t1 in [-0x1.220c39d4dff50p-61, -0x1.220c39d4dff50p-61] /\ t2 in [0x1.ffe001ffe0020p-1, 0x1.ffe001ffe0020p-1] /\ t3 in [-0x1.ffe001ffe0020p-61, -0x1.ffe001ffe0020p-61] /\ t4 in [-0x1.ffc005ff800a0p-7, -0x1.ffc005ff800a0p-7] /\ t5 in [-0x1.54d56953003c0p-2, -0x1.54d56953003c0p-2] /\ t6 in [0x1.ff601bfc406dfp-7, 0x1.ff601bfc406dfp-7] /\ t7 in [0x1.981a09849cb13p-3, 0x1.981a09849cb13p-3] /\ t8 in [-0x1.fed5a944d7f05p-7, -0x1.fed5a944d7f05p-7] /\ t9 in [-0x1.229338e29faefp-3, -0x1.229338e29faefp-3] /\ t10 in [0x1.fe20c5ca6b2a1p-7, 0x1.fe20c5ca6b2a1p-7] /\ t11 in [0x1.c21fe079cb142p-4, 0x1.c21fe079cb142p-4] /\ t15 in [-0x1.ff401dfc805a0p-1, -0x1.ff401dfc805a0p-1] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 2..2
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0000000000000p-5, 0x1.0000000000000p-5] /\ t0 in [0x1.ffd55bba97625p-6, 0x1.ffd55bba97625p-6] /\ t1 in [-0x1.5ec431444912cp-60, -0x1.5ec431444912cp-60] /\ t2 in [0x1.ff801ff801ff8p-1, 0x1.ff801ff801ff8p-1] /\ t3 in [0x1.ff801ff801ff8p-61, 0x1.ff801ff801ff8p-61] /\ t4 in [-0x1.ff005fe009fd0p-6, -0x1.ff005fe009fd0p-6] /\ t5 in [-0x1.535694c03bea0p-2, -0x1.535694c03bea0p-2] /\ t6 in [0x1.fd81bf106dd29p-6, 0x1.fd81bf106dd29p-6] /\ t7 in [0x1.93a0945cb009fp-3, 0x1.93a0945cb009fp-3] /\ t8 in [-0x1.fb5a9137ef3f6p-6, -0x1.fb5a9137ef3f6p-6] /\ t9 in [-0x1.1ca138b1f15e5p-3, -0x1.1ca138b1f15e5p-3] /\ t10 in [0x1.f88c52a3243fcp-6, 0x1.f88c52a3243fcp-6] /\ t11 in [0x1.b3531eb58605ap-4, 0x1.b3531eb58605ap-4] /\ t15 in [-0x1.fd01df2059df0p-1, -0x1.fd01df2059df0p-1] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 3..4
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.8000000000000p-5, 0x1.0000000000000p-4] /\ t0 in [0x1.7fb818430da2ap-5, 0x1.ff55bb72cfdeap-5] /\ t1 in [-0x1.c934d86d23f1dp-60, -0x1.86ef8f794f105p-63] /\ t2 in [0x1.fe01fe01fe020p-1, 0x1.fee0a1a513254p-1] /\ t3 in [-0x1.3c4e1414b45a9p-55, -0x1.fe01fe01fe020p-57] /\ t4 in [-0x1.fc05f809f40dfp-5, -0x1.7e516b6f5fb61p-5] /\ t5 in [-0x1.50dba2b652209p-2, -0x1.4d69303ba878bp-2] /\ t6 in [0x1.7bce9d05eab95p-5, 0x1.f61bc46d4b167p-5] /\ t7 in [0x1.82084cab634d0p-3, 0x1.8c3cce1b89dc7p-3] /\ t8 in [-0x1.eda84feb05beap-5, -0x1.7833cbf47e098p-5] /\ t9 in [-0x1.12dd7e8827ec8p-3, -0x1.057e3669247d6p-3] /\ t10 in [0x1.73868acdf7c56p-5, 0x1.e2c2b10d370ecp-5] /\ t11 in [0x1.7a77ef4ff3f8fp-4, 0x1.9b2f347db0a29p-4] /\ t15 in [-0x1.f94974117b30ep-1, -0x1.f41dc8597cb50p-1] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 5..8
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.4000000000000p-4, 0x1.0000000000000p-3] /\ t0 in [0x1.3f59f0e7c559dp-4, 0x1.fd5ba9aac2f6ep-4] /\ t1 in [-0x1.cfb654c0c3d98p-58, 0x1.f7b8f29a05987p-58] /\ t2 in [0x1.f81f81f81f820p-1, 0x1.fce4da6ab93e9p-1] /\ t3 in [-0x1.f81f81f81f820p-55, 0x1.8260b7cd1bdabp-56] /\ t4 in [-0x1.f05e09d0dc11bp-4, -0x1.3c2114d22b635p-4] /\ t5 in [-0x1.49059c4d74033p-2, -0x1.368c3aa76e1d7p-2] /\ t6 in [0x1.36662c0896a7cp-4, 0x1.d9b16b391c2e3p-4] /\ t7 in [0x1.4048994488c86p-3, 0x1.75261a13a97a2p-3] /\ t8 in [-0x1.ba55da98401c8p-4, -0x1.2e4315fdd1509p-4] /\ t9 in [-0x1.e99996e52db32p-4, -0x1.652e4e5127e64p-4] /\ t10 in [0x1.23da4b0a71e9fp-4, 0x1.93943442e53aep-4] /\ t11 in [0x1.7275386286f75p-5, 0x1.52335e3bc8178p-4] /\ t15 in [-0x1.ed886a742e04cp-1, -0x1.d1d257fb252c2p-1] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 9..16
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.2000000000000p-3, 0x1.0000000000000p-2] /\ t0 in [0x1.1e1fafb043727p-3, 0x1.f5b75f92c80ddp-3] /\ t1 in [-0x1.054ab2c010f3dp-58, 0x1.c648d1534597ep-57] /\ t2 in [0x1.e1e1e1e1e1e1ep-1, 0x1.f612438a14f5ep-1] /\ t3 in [-0x1.b7c252708cd6ep-55, 0x1.20357153be26ap-55] /\ t4 in [-0x1.c5894d10d4986p-3, -0x1.14f0459d3fb7cp-3] /\ t5 in [-0x1.2ec3931219b34p-2, -0x1.ce6de0253d27ep-3] /\ t6 in [0x1.0509268736312p-3, 0x1.78a3a08d88b02p-3] /\ t7 in [0x1.dd5f26a622b44p-5, 0x1.2aad607eca5ecp-3] /\ t8 in [-0x1.1d8980dceacbfp-3, -0x1.de969e19fe31cp-4] /\ t9 in [-0x1.31455db6b9127p-4, 0x1.0fc3e1fc8b549p-6] /\ t10 in [0x1.73ba725728acfp-4, 0x1.bdca692e46f11p-4] /\ t11 in [-0x1.9a753eeba051fp-5, 0x1.00f5ba8e4ede0p-5] /\ t15 in [-0x1.c6255c9b268cep-1, -0x1.5ad2681bedddep-1] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 17..32
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.1000000000000p-2, 0x1.0000000000000p-1] /\ t0 in [0x1.09dc597d86362p-2, 0x1.dac670561bb4fp-2] /\ t1 in [-0x1.cc1ce70934c34p-56, 0x1.b6d0ba3748fa8p-56] /\ t2 in [0x1.999999999999ap-1, 0x1.de4180d8b5ae6p-1] /\ t3 in [-0x1.999999999999ap-55, 0x1.f907fe5c3bd97p-55] /\ t4 in [-0x1.47ae147ae147bp-2, -0x1.daa81c655a596p-3] /\ t5 in [-0x1.b69e91974fd6cp-3, -0x1.5d867c3ece2a5p-5] /\ t6 in [0x1.3a92a30553261p-3, 0x1.8e58cacc06b3ap-3] /\ t7 in [-0x1.3ec460ed80a18p-4, 0x1.740d764b143bep-5] /\ t8 in [-0x1.162bf4b6b7330p-3, -0x1.ec21b514d88d8p-6] /\ t9 in [0x1.c21477a20d203p-6, 0x1.3628d134448b0p-4] /\ t10 in [-0x1.c2f8b88dfb80cp-6, 0x1.54e68a0d6b625p-4] /\ t11 in [-0x1.136c4e13555d9p-4, -0x1.56a498245bf09p-6] /\ t15 in [-0x1.48f6ed317be11p-1, -0x1.0624dd2f1a9fcp-3] ->
  (r - f) / r in ? }
# --- case ---
# B = 0 + 0, sb = 1, rows 33..64
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0, 0] /\ bl in [0, 0] /\ sb in [1, 1] /\ eB in [-0, 0] ->
  c in [0x1.0800000000000p-1, 0x1.0000000000000p+0] /\ t0 in [0x1.e77eb7f175a34p-2, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] /\ t2 in [0x1.0000000000000p-1, 0x1.9477169044ba4p-1] /\ t3 in [-0x1.fa3c1f4be863fp-55, 0x1.e6b3804d19e6bp-55] /\ t4 in [-0x1.4c8da57c2e1cbp-2, -0x1.0000000000000p-2] /\ t5 in [-0x1.1074cf33546d5p-5, 0x1.5555555555555p-4] /\ t6 in [-0x0.0p+0, 0x1.2de9c99222665p-3] /\ t7 in [-0x1.599900e77234cp-4, -0x1.999999999999ap-6] /\ t8 in [-0x1.7ab74bc0c6420p-6, 0x1.e7982f2148a36p-6] /\ t9 in [-0x1.2492492492492p-7, 0x1.f7772876d0f75p-5] /\ t10 in [-0x1.1896731a471d5p-5, -0x0.0p+0] /\ t11 in [-0x1.05668c64515ecp-6, 0x1.b48924e349f67p-7] /\ t15 in [-0x1.98af36ccfea40p-4, 0x1.0000000000000p-2] ->
  (r - f) / r in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = -1, rows 0..64
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p+0] /\ t0 in [0x0.0p+0, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] /\ t2 in [0x1.0000000000000p-1, 0x1.0000000000000p+0] /\ t3 in [-0x1.fa3c1f4be863fp-55, 0x1.f907fe5c3bd97p-55] /\ t4 in [-0x1.4c8da57c2e1cbp-2, -0x0.0p+0] /\ t5 in [-0x1.5555555555555p-2, 0x1.5555555555555p-4] /\ t6 in [0x0.0p+0, 0x1.8e58cacc06b3ap-3] /\ t7 in [-0x1.599900e77234cp-4, 0x1.999999999999ap-3] /\ t8 in [-0x1.1d8980dceacbfp-3, 0x1.e7982f2148a36p-6] /\ t9 in [-0x1.2492492492492p-3, 0x1.3628d134448b0p-4] /\ t10 in [-0x1.1896731a471d5p-5, 0x1.bdca692e46f11p-4] /\ t11 in [-0x1.136c4e13555d9p-4, 0x1.c71c71c71c71cp-4] /\ t15 in [-0x1.0000000000000p+0, 0x1.0000000000000p-2] ->
  (r - f) / r in ? }
# --- case ---
# B = 0x1.921fb54442d18p+0 + 0x1.1a62633145c07p-54, sb = 1, rows 0..64
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0x1.921fb54442d18p+0, 0x1.921fb54442d18p+0] /\ bl in [0x1.1a62633145c07p-54, 0x1.1a62633145c07p-54] /\ sb in [1, 1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p+0] /\ t0 in [0x0.0p+0, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] /\ t2 in [0x1.0000000000000p-1, 0x1.0000000000000p+0] /\ t3 in [-0x1.fa3c1f4be863fp-55, 0x1.f907fe5c3bd97p-55] /\ t4 in [-0x1.4c8da57c2e1cbp-2, -0x0.0p+0] /\ t5 in [-0x1.5555555555555p-2, 0x1.5555555555555p-4] /\ t6 in [0x0.0p+0, 0x1.8e58cacc06b3ap-3] /\ t7 in [-0x1.599900e77234cp-4, 0x1.999999999999ap-3] /\ t8 in [-0x1.1d8980dceacbfp-3, 0x1.e7982f2148a36p-6] /\ t9 in [-0x1.2492492492492p-3, 0x1.3628d134448b0p-4] /\ t10 in [-0x1.1896731a471d5p-5, 0x1.bdca692e46f11p-4] /\ t11 in [-0x1.136c4e13555d9p-4, 0x1.c71c71c71c71cp-4] /\ t15 in [-0x1.0000000000000p+0, 0x1.0000000000000p-2] ->
  (r - f) / r in ? }
# --- case ---
# B = 0x1.921fb54442d18p+1 + 0x1.1a62633145c07p-53, sb = -1, rows 0..64
{ h in [-1b-7, 1b-7] /\ da in [-0x1.e6p-58, 0x1.e6p-58] /\ eq in [-0x1.00000000000008p-53, 0x1.00000000000008p-53] /\ dd in [0.5, 1] /\ bh in [0x1.921fb54442d18p+1, 0x1.921fb54442d18p+1] /\ bl in [0x1.1a62633145c07p-53, 0x1.1a62633145c07p-53] /\ sb in [-1, -1] /\ eB in [-0x1p-108, 0x1p-108] ->
  c in [0x0.0p+0, 0x1.0000000000000p+0] /\ t0 in [0x0.0p+0, 0x1.921fb54442d18p-1] /\ t1 in [-0x1.b32c949c9d593p-55, 0x1.c621cec00c301p-55] /\ t2 in [0x1.0000000000000p-1, 0x1.0000000000000p+0] /\ t3 in [-0x1.fa3c1f4be863fp-55, 0x1.f907fe5c3bd97p-55] /\ t4 in [-0x1.4c8da57c2e1cbp-2, -0x0.0p+0] /\ t5 in [-0x1.5555555555555p-2, 0x1.5555555555555p-4] /\ t6 in [0x0.0p+0, 0x1.8e58cacc06b3ap-3] /\ t7 in [-0x1.599900e77234cp-4, 0x1.999999999999ap-3] /\ t8 in [-0x1.1d8980dceacbfp-3, 0x1.e7982f2148a36p-6] /\ t9 in [-0x1.2492492492492p-3, 0x1.3628d134448b0p-4] /\ t10 in [-0x1.1896731a471d5p-5, 0x1.bdca692e46f11p-4] /\ t11 in [-0x1.136c4e13555d9p-4, 0x1.c71c71c71c71cp-4] /\ t15 in [-0x1.0000000000000p+0, 0x1.0000000000000p-2] ->
  (r - f) / r in ? }
# --- end of rows ---
# --- hints ---
r - f -> (r - rM) - eB - sb * (PA * da + q * eq * dd);
(r - f) / r -> ((r - rM) - eB - sb * (PA * da + q * eq * dd)) / r { r <> 0 };
