# bound: atan_dd_t = (Tc - T) / (c + 1b-7)
# bound: atan_dd_t_mag = Tc
# assumes: acos_dd_sqrt <= 0x1.95p-104
# assumes: acos_dd_sqrt_low <= 0x1p-52
#
# The reduced argument of the arc tangent's second phase (atan_dd in
# elementary_atan.cpp) for a row i >= 1, c = i/64: t = (n - c d)/(d + c n)
# as th + tl, against the exact T = N/D, scaled by c + 2^-7 (the error grows
# with c, as does the result), and |th + tl|.
#   n = nh + nl, d = dh + dl: atan2 and atan pass doubles (nl = dl = 0); acos
#   passes sqrt(1 - x^2) as sh + sl with |sl| <= 2^-52 sh (|nl| <= 2^-52 nh,
#   |dl| <= 2^-52 dh; acos_dd_sqrt.g), itself within acos_dd_sqrt of the
#   square root: the exact n is (nh + nl)(1 + en), the exact d
#   (dh + dl)(1 + ed), en = ed = 0 but for acos's square root, there
#   |en| or |ed| <= acos_dd_sqrt / (1 - acos_dd_sqrt) (both allowed at once
#   here, a superset). T is the exact quotient of the exact n and d, Tx
#   that of n = nh + nl and d = dh + dl. Scaling n and d together by a power
#   of two scales every operation exactly (nothing underflows), so dh in
#   [1, 2]; the row
#   is nearest to qh, within 1.5 ulp of n/d: nh = dh (c + hq), |hq| <=
#   2^-7 + 2^-50.
#   Veltkamp's halves: dh = dsh + dsl, nh = nsh + nsl exactly, |dsl| <=
#   2^-26 |dh|, |nsl| <= 2^-26 |nh|, the high halves of 26 bits, so c dsh,
#   c dsl, c nsh, c nsl are exact (c has at most 7 significant bits), and
#   the four two_sums are exact; den's fast_two_sum and two_prod(th, denh)
#   are exact.
@rnd = float<ieee_64, ne>;
nh = dh * (c + hq);
nl = nh * wn; dl = dh * wd;
dsl = dh * wsd; dsh = dh - dsl;
nsl = nh * wsn; nsh = nh - nsl;
a1h = rnd(nh - c * dsh); a1l = nh - c * dsh - a1h;
a2h = rnd(a1h - c * dsl); a2l = a1h - c * dsl - a2h;
nlc rnd= (a1l + a2l) + (nl - c * dl);
numh = rnd(a2h + nlc); numl = a2h + nlc - numh;
b1h = rnd(dh + c * nsh); b1l = dh + c * nsh - b1h;
b2h = rnd(b1h + c * nsl); b2l = b1h + c * nsl - b2h;
dlc rnd= (b1l + b2l) + (dl + c * nl);
denh = rnd(b2h + dlc); denl = b2h + dlc - denh;
th rnd= numh / denh;
ph rnd= th * denh; pl = th * denh - ph;
rr rnd= ((numh - ph) - pl) + (numl - th * denl);
tl rnd= rr / denh;
Tc = th + tl;
Nc = numh + numl; Dc = denh + denl;
Nx = nh + nl - c * (dh + dl);
Dx = dh + dl + c * (nh + nl);
Tx = Nx / Dx;
# The exact n and d (but for acos, n = nh + nl and d = dh + dl): T, and
# Tx - T = (q - q1)(1 + c^2)/((1 + c q)(1 + c q1)) with q = n/d and q1 the
# same for the exact n and d.
q = (nh + nl) / (dh + dl);
q1 = q * ((1 + en) / (1 + ed));
T = (q1 - c) / (1 + c * q1);
E = ((numh - ph) - pl) + (numl - th * denl);

#ROWHYP dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104]
#GOAL (Tc - T) / (c + 1b-7) in ? /\ Tc in ?
# --- rows (generated) ---
# --- case ---
# rows 1..1
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.0000000000000p-6, 0x1.0000000000000p-6] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 2..2
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.0000000000000p-5, 0x1.0000000000000p-5] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 3..4
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.8000000000000p-5, 0x1.0000000000000p-4] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 5..8
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.4000000000000p-4, 0x1.0000000000000p-3] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 9..16
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.2000000000000p-3, 0x1.0000000000000p-2] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 17..32
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.1000000000000p-2, 0x1.0000000000000p-1] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- case ---
# rows 33..64
{ dh in [1, 2] /\ hq in [-0x1.00000000000004p-7, 0x1.00000000000004p-7] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52] /\ wsd in [-1b-26, 1b-26] /\ wsn in [-1b-26, 1b-26] /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104] /\ c in [0x1.0800000000000p-1, 0x1.0000000000000p+0] ->
  (Tc - T) / (c + 1b-7) in ? /\ Tc in ? }
# --- end of rows ---
# --- hints ---
(Tc - T) / (c + 1b-7) -> (Tc - T) * (1 / (c + 1b-7)) { c + 1b-7 <> 0, denh <> 0, 1 + c * q <> 0, 1 + c * q1 <> 0, 1 + ed <> 0, dh + dl <> 0, Dx <> 0, (dh + dl) * (1 + ed) + c * (nh + nl) * (1 + en) <> 0 };
Tx - T -> (q - q1) * (1 + c * c) / ((1 + c * q) * (1 + c * q1)) { 1 + c * q <> 0, 1 + c * q1 <> 0, 1 + ed <> 0, dh + dl <> 0, Dx <> 0, (dh + dl) * (1 + ed) + c * (nh + nl) * (1 + en) <> 0 };
q - q1 -> q * ((ed - en) / (1 + ed)) { 1 + ed <> 0, dh + dl <> 0 };
q -> (c + hq) * ((1 + wn) / (1 + wd)) { 1 + wd <> 0, dh <> 0, dh + dl <> 0 };
Tc - Tx -> (tl - rr / denh) + (rr - E) / denh + E * (denl / (denh * Dc)) + ((Nc - Nx) * Dx - Nx * (Dc - Dx)) / (Dc * Dx) { denh <> 0, Dc <> 0, Dx <> 0 };
E -> (Nc / Dc - th) * Dc { Dc <> 0 };
Nc / Dc - th -> -(th - numh / denh) + (numl * denh - numh * denl) / (Dc * denh) { Dc <> 0, denh <> 0 };
Nc - Nx -> nlc - ((a1l + a2l) + (nl - c * dl));
Dc - Dx -> dlc - ((b1l + b2l) + (dl + c * nl));
nh - c * dsh -> dh * hq + c * dsl;
a1h - c * dsl -> dh * hq - a1l;
Nx -> dh * hq + nl - c * dl;
a2h + nlc -> (dh * hq - a1l - a2l) + nlc;
