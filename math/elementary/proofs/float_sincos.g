# bound: float_sincos
# assumes: sincos_fast_sin_approx <= 0x1.8cp-71
# assumes: float_sincos_cos_approx <= 0x1.e2p-67
# assumes: float_sincos_reduce <= 0x1.0001p-59
#
# The float sine and cosine's shortcut (sincos_core in elementary_float.cpp):
# the error of s = RN(sa + RN(car + RN(RN(sa pc) + RN(car ps)))), car =
# RN(ca r), against y = A cos rx + B sin rx, relative to |s| (the decision
# uses SC_ERR_REL |s| + SC_ERR_ABS), for the table rows 1..64 (in groups,
# written by gen_sincos_rows.py; the others equal these up to signs, and the
# cosine's formula is the sine's for the row 64 further on, its sums in
# another order of the same terms: RN is symmetric). Row 0 (A = 0):
# float_sincos_row0.g.
#   A = sa + eA, B = ca + eB: the table's leading doubles, within ulp/2 plus
#   the low part's own rounding: |eA| <= 2^(e - 53) for |sa| < 2^e;
#   r the computed reduced argument, rx = r - dlt the exact one, |dlt| <=
#   float_sincos_reduce (float_sincos_reduce.g); |r| <= RHO;
#   cos u = Pc(u) + dc, sin u = Ps(u) (1 + ds) on |u| <= RHO
#   (sincos_poly.sollya; Pc without C8).
@rnd = float<ieee_64, ne>;
S3 = -0x1.5555555555555p-3;
S5 = 0x1.1111111111111p-7;
S7 = -0x1.a01a01a01a01ap-13;
C2 = -0.5;
C4 = 0x1.5555555555555p-5;
C6 = -0x1.6c16c16c16c17p-10;

z rnd= r * r;
ps rnd= z * (S3 + z * (S5 + z * S7));
pc rnd= z * (C2 + z * (C4 + z * C6));
car rnd= ca * r;
s rnd= sa + (car + (sa * pc + car * ps));

zM = r * r;
psM = zM * (S3 + zM * (S5 + zM * S7));
pcM = zM * (C2 + zM * (C4 + zM * C6));
sM = sa + (ca * r + (sa * pcM + ca * r * psM));

rt = r - dlt;
Pcrt = 1 + rt * rt * (C2 + rt * rt * (C4 + rt * rt * C6));
Psrt = rt + rt * rt * rt * (S3 + rt * rt * (S5 + rt * rt * S7));
y = (sa + eA) * (Pcrt + dc) + (ca + eB) * Psrt * (1 + ds);
QC = C2 + C4 * (rt * rt + r * r) + C6 * (rt * rt * rt * rt + rt * rt * r * r + r * r * r * r);
QS = 1 + S3 * (rt * rt + rt * r + r * r)
   + S5 * (rt * rt * rt * rt + rt * rt * rt * r + rt * rt * r * r + rt * r * r * r + r * r * r * r)
   + S7 * (rt * rt * rt * rt * rt * rt + rt * rt * rt * rt * rt * r + rt * rt * rt * rt * r * r + rt * rt * rt * r * r * r
           + rt * rt * r * r * r * r + rt * r * r * r * r * r + r * r * r * r * r * r);

#ROWHYP r in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ dlt in [-0x1.0001p-59, 0x1.0001p-59] /\ dc in [-0x1.e2p-67, 0x1.e2p-67] /\ ds in [-0x1.8cp-71, 0x1.8cp-71]
#GOAL (s - y) / s in ?
# --- rows (generated) ---
# --- case ---
# rows 1..1
{ r in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ dlt in [-0x1.0001p-59, 0x1.0001p-59] /\ dc in [-0x1.e2p-67, 0x1.e2p-67] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  sa in [0x1.92155f7a3667ep-6, 0x1.92155f7a3667ep-6] /\ ca in [0x1.ffd886084cd0dp-1, 0x1.ffd886084cd0dp-1] /\ eA in [-1b-58, 1b-58] /\ eB in [-1b-53, 1b-53] ->
  (s - y) / s in ? }
# --- case ---
# rows 2..4
{ r in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ dlt in [-0x1.0001p-59, 0x1.0001p-59] /\ dc in [-0x1.e2p-67, 0x1.e2p-67] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  sa in [0x1.91f65f10dd814p-5, 0x1.917a6bc29b42cp-4] /\ ca in [0x1.fd88da3d12526p-1, 0x1.ff621e3796d7ep-1] /\ eA in [-1b-56, 1b-56] /\ eB in [-1b-53, 1b-53] ->
  (s - y) / s in ? }
# --- case ---
# rows 5..16
{ r in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ dlt in [-0x1.0001p-59, 0x1.0001p-59] /\ dc in [-0x1.e2p-67, 0x1.e2p-67] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  sa in [0x1.f564e56a9730ep-4, 0x1.87de2a6aea963p-2] /\ ca in [0x1.d906bcf328d46p-1, 0x1.fc26470e19fd3p-1] /\ eA in [-1b-54, 1b-54] /\ eB in [-1b-53, 1b-53] ->
  (s - y) / s in ? }
# --- case ---
# rows 17..64
{ r in [-0x1.921fb6p-7, 0x1.921fb6p-7] /\ dlt in [-0x1.0001p-59, 0x1.0001p-59] /\ dc in [-0x1.e2p-67, 0x1.e2p-67] /\ ds in [-0x1.8cp-71, 0x1.8cp-71] ->
  sa in [0x1.9ef7943a8ed8ap-2, 0x1.0000000000000p+0] /\ ca in [0x0.0p+0, 0x1.d4134d14dc93ap-1] /\ eA in [-1b-52, 1b-52] /\ eB in [-1b-53, 1b-53] ->
  (s - y) / s in ? }
# --- end of rows ---
# --- hints ---
y - sM -> eA * (Pcrt + dc) - sa * dlt * (rt + r) * QC + sa * dc + eB * Psrt * (1 + ds) - ca * dlt * QS + ca * Psrt * ds;
(s - y) / s -> ((s - sM) - (y - sM)) / s { s <> 0 };
