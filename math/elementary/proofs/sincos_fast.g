# bound: sincos_fast = (res - y) / sh
# bound: sincos_fast_low = low / sh
# assumes: sincos_fast_sin_approx <= 0x1.8cp-71
# assumes: sincos_fast_cos_approx <= 0x1.35p-85
# assumes: sincos_reduce_cw <= 0x1p-109
# assumes: sincos_reduce_ph <= 0x1p-109
#
# The fast path of sin and cos (eval_fast in elementary_sincos.cpp): the
# error of s.hi + low against y = A cos r + B sin r, relative to |s.hi| (as
# the rounding test uses it), for every table row k = 1..64 (the others equal
# one of these up to signs; gen_sincos_rows.py checks this and writes the
# rows below) and every reduced argument |r| <= RHO; and |low| / |s.hi|. Row 0 (A = 0) is
# sincos_fast_row0.g.
#
# Inputs:
#   rh, rl   the reduction's double-double, |rh| <= RHO = (1/2 + 2^-35) pi/128
#            (k is the integer nearest a rounded x 128/pi, or Payne-Hanek's
#            exact nearest), |rl| <= ulp(rh)/2 <= 2^-60;
#   dlt      the reduction's error, r = rh + rl - dlt exactly, |dlt| below
#            the bounds sincos_reduce_cw and sincos_reduce_ph (their scripts);
#   dc, ds   the Taylor polynomials' errors on [-RHO, RHO], from Sollya
#            (sincos_poly.sollya): cos r = Pc(r) + dc, sin r = Ps(r) (1 + ds);
#   eA, eB   the table's: A = ah + al + eA, B = bh + bl + eB, each pair being
#            MPFR's value rounded to the nearest double and the remainder
#            rounded to the nearest double: |eA| <= 2^-53 |al| <= 2^-106 |ah|,
#            below 2^(e - 105) for a group of rows with |ah| < 2^e.
@rnd = float<ieee_64, ne>;

S3 = -0x1.5555555555555p-3;
S5 = 0x1.1111111111111p-7;
S7 = -0x1.a01a01a01a01ap-13;
C2 = -0.5;
C4 = 0x1.5555555555555p-5;
C6 = -0x1.6c16c16c16c17p-10;
C8 = 0x1.a01a01a01a01ap-16;

# The code, operation by operation. mul_exact(bh, rh) = ph + pl exactly;
# fast_two_sum(ah, ph) = sh + sl exactly (|ah| >= |ph| or ah = 0).
z rnd= rh * rh;
ps rnd= z * (S3 + z * (S5 + z * S7));
pc rnd= z * (C2 + z * (C4 + z * (C6 + z * C8)));
ph rnd= bh * rh;
pl = bh * rh - ph;
sh rnd= ah + ph;
sl = ah + ph - sh;
lin rnd= rl * ((bh + bh * pc) - ah * rh);
low rnd= sl + (pl + (al + (bl * rh + (lin + (ph * ps + ah * pc)))));
res = sh + low;

# The same without rounding.
zM = rh * rh;
psM = zM * (S3 + zM * (S5 + zM * S7));
pcM = zM * (C2 + zM * (C4 + zM * (C6 + zM * C8)));
linM = rl * ((bh + bh * pcM) - ah * rh);
lowM = sl + (pl + (al + (bl * rh + (linM + (ph * psM + ah * pcM)))));
resM = sh + lowM;

# The exact value.
r = rh + rl - dlt;
e = rl - dlt;
A = ah + al + eA;
B = bh + bl + eB;
Pc = 1 + r * r * (C2 + r * r * (C4 + r * r * (C6 + r * r * C8)));
Ps = r + r * r * r * (S3 + r * r * (S5 + r * r * S7));
y = A * (Pc + dc) + B * Ps * (1 + ds);

# Divided differences: Pc(r) - Pc(rh) = e (2 rh + e) Qc, Ps(r) - Ps(rh) = e Qs,
# and W = Qs - 1 - pcM (Ps' - 1 - (Pc - 1), about -e rh / 2).
Qc = C2 + C4 * (r * r + rh * rh) + C6 * (r * r * r * r + r * r * rh * rh + rh * rh * rh * rh)
   + C8 * (r * r * r * r * r * r + r * r * r * r * rh * rh + r * r * rh * rh * rh * rh + rh * rh * rh * rh * rh * rh);
Qs = 1 + S3 * (r * r + r * rh + rh * rh)
   + S5 * (r * r * r * r + r * r * r * rh + r * r * rh * rh + r * rh * rh * rh + rh * rh * rh * rh)
   + S7 * (r * r * r * r * r * r + r * r * r * r * r * rh + r * r * r * r * rh * rh + r * r * r * rh * rh * rh
           + r * r * rh * rh * rh * rh + r * rh * rh * rh * rh * rh + rh * rh * rh * rh * rh * rh);
Qc2 = C4 * (r * r + rh * rh) + C6 * (r * r * r * r + r * r * rh * rh + rh * rh * rh * rh)
   + C8 * (r * r * r * r * r * r + r * r * r * r * rh * rh + r * r * rh * rh * rh * rh + rh * rh * rh * rh * rh * rh);
W = S3 * e * (r + 2 * rh) + (3 * S3 - C2) * rh * rh
   + S5 * (r * r * r * r + r * r * r * rh + r * r * rh * rh + r * rh * rh * rh + rh * rh * rh * rh)
   + S7 * (r * r * r * r * r * r + r * r * r * r * r * rh + r * r * r * r * rh * rh + r * r * r * rh * rh * rh
           + r * r * rh * rh * rh * rh + r * rh * rh * rh * rh * rh + rh * rh * rh * rh * rh * rh)
   - rh * rh * rh * rh * (C4 + rh * rh * (C6 + rh * rh * C8));

# y - resM term by term: the table's errors, the product al pc and the
# tails bl rh ps, pl ps that the code leaves out, the polynomials' errors,
# and the linearisation in rl with the reduction's error.
G = eA * (1 + pcM) + al * pcM + A * dc
  + eB * rh * (1 + psM) + (bl * rh + pl) * psM
  + B * Ps * ds
  + rl * (A * (2 * rh + e) * Qc2 - A * e / 2 - (al + eA) * rh + (bl + eB) * Qs + bh * W)
  - dlt * (A * (2 * rh + e) * Qc + B * Qs);

#ROWHYP rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71]
#GOAL (res - y) / sh in ? /\ low / sh in ?
# --- rows (generated) ---
# --- case ---
# rows 1..1
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.92155f7a3667ep-6, 0x1.92155f7a3667ep-6] /\ al in [-0x1.b1d63091a0130p-64, -0x1.b1d63091a0130p-64] /\ bh in [0x1.ffd886084cd0dp-1, 0x1.ffd886084cd0dp-1] /\ bl in [-0x1.1354d4556e4cbp-55, -0x1.1354d4556e4cbp-55] /\ eA in [-1b-110, 1b-110] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 2..2
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.91f65f10dd814p-5, 0x1.91f65f10dd814p-5] /\ al in [-0x1.912bd0d569a90p-61, -0x1.912bd0d569a90p-61] /\ bh in [0x1.ff621e3796d7ep-1, 0x1.ff621e3796d7ep-1] /\ bl in [-0x1.c57bc2e24aa15p-57, -0x1.c57bc2e24aa15p-57] /\ eA in [-1b-109, 1b-109] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 3..4
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.2d52092ce19f6p-4, 0x1.917a6bc29b42cp-4] /\ al in [-0x1.9a088a8bf6b2cp-59, -0x1.e2718d26ed688p-60] /\ bh in [0x1.fd88da3d12526p-1, 0x1.fe9cdad01883ap-1] /\ bl in [-0x1.87df6378811c7p-55, 0x1.521ecd0c67e35p-57] /\ eA in [-1b-108, 1b-108] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 5..8
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.f564e56a9730ep-4, 0x1.8f8b83c69a60bp-3] /\ al in [-0x1.26d19b9ff8d82p-57, 0x1.531ff779ddac6p-57] /\ bh in [0x1.f6297cff75cb0p-1, 0x1.fc26470e19fd3p-1] /\ bl in [-0x1.7a0a8ca13571fp-55, 0x1.1ec8668ecaceep-55] /\ eA in [-1b-107, 1b-107] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 9..16
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.c0b826a7e4f63p-3, 0x1.87de2a6aea963p-2] /\ al in [-0x1.5d28da2c4612dp-56, 0x1.824c20ab7aa9ap-56] /\ bh in [0x1.d906bcf328d46p-1, 0x1.f38f3ac64e589p-1] /\ bl in [-0x1.014c76c126527p-55, 0x1.83c37c6107db3p-55] /\ eA in [-1b-106, 1b-106] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 17..32
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.9ef7943a8ed8ap-2, 0x1.6a09e667f3bcdp-1] /\ al in [-0x1.ef23b69abe4f1p-55, 0x1.b25dd267f6600p-55] /\ bh in [0x1.6a09e667f3bcdp-1, 0x1.d4134d14dc93ap-1] /\ bl in [-0x1.bdd3413b26456p-55, 0x1.3d419a920df0bp-55] /\ eA in [-1b-105, 1b-105] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- case ---
# rows 33..64
{ rh in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ rl in [-0x1p-60, 0x1p-60] /\ dlt in [-0x1p-109, 0x1p-109] /\ dc in [-0x1.35p-85, 0x1.35p-85] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  ah in [0x1.72d0837efff96p-1, 0x1.0000000000000p+0] /\ al in [-0x1.bc69f324e6d61p-55, 0x1.83c37c6107db3p-55] /\ bh in [0x0.0p+0, 0x1.610b7551d2cdfp-1] /\ bl in [-0x1.ef23b69abe4f1p-55, 0x1.b25dd267f6600p-55] /\ eA in [-1b-104, 1b-104] /\ eB in [-1b-105, 1b-105] ->
  (res - y) / sh in ? /\ low / sh in ? }
# --- end of rows ---
# --- hints ---
y - resM -> G;
res - y -> (low - lowM) - G;
(res - y) / sh -> (low - lowM) / sh - G / sh { sh <> 0 };

