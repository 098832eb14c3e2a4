# bound: atan_dd_q0 = (qh + ql - Q) / Q
# bound: atan_dd_q0_low = ql / Q
# assumes: acos_dd_sqrt <= 0x1.95p-104
# assumes: acos_dd_sqrt_low <= 0x1p-52
#
# The reduced argument of the arc tangent's second phase for row 0 (atan_dd
# in elementary_atan.cpp with i = 0: t = quotient(a), the same quotient as the
# fast path's, see atan_quotient.g): the error of qh + ql against Q = n/d,
# relative to Q, and |ql| / Q, with the low parts the callers pass:
#   n = nh + nl, d = dh + dl: atan2 and atan pass doubles (nl = dl = 0); acos
#   passes sqrt(1 - x^2) as sh + sl with |sl| <= 2^-52 sh as n or d (as in
#   atan_dd_quotient.g): nl = wn nh, dl = wd dh, |wn|, |wd| <= 2^-52
#   (acos_dd_sqrt.g). The exact n and d: (nh + nl)(1 + en) and (dh + dl)
#   (1 + ed), en = ed = 0 but for acos's square root, there |en| or |ed| <=
#   acos_dd_sqrt / (1 - acos_dd_sqrt) (both at once here, a superset); Qx =
#   (nh + nl)/(dh + dl) and the exact Q = Qx (1 + en)/(1 + ed).
#   r = RN(1/dh), qh = RN(nh r), ph + pl = qh dh exactly (two_prod),
#   ql = RN(RN(RN(RN(nh - ph) - pl) + RN(nl - RN(qh dl))) r).
# Every operation is exact under scaling n, or d, by a power of two while
# nothing underflows (the callers keep d in [2^-1, 2^53] and n >= 2^-57 d:
# all stay above 2^-170), and so is the relative error: dh and nh in [1, 2]
# cover every case.
@rnd = float<ieee_64, ne>;
nl = nh * wn; dl = dh * wd;
r rnd= 1 / dh;
qh rnd= nh * r;
ph rnd= qh * dh; pl = qh * dh - ph;
rem1 rnd= nh - ph;
rem rnd= rem1 - pl;
c1 rnd= qh * dl;
c2 rnd= nl - c1;
s rnd= rem + c2;
ql rnd= s * r;
N = nh + nl; D = dh + dl;
Qx = N / D;
# The exact quotient, of the exact n and d.
Q = Qx * ((1 + en) / (1 + ed));
E = (nh - ph - pl) + (nl - qh * dl);
{ dh in [1, 2] /\ nh in [1, 2] /\ wn in [-1b-52, 1b-52] /\ wd in [-1b-52, 1b-52]
  /\ en in [-0x1.96p-104, 0x1.96p-104] /\ ed in [-0x1.96p-104, 0x1.96p-104]
  -> (qh + ql - Q) / Q in ? /\ ql / Q in ? }
(qh + ql - Q) / Q -> (qh + ql - Qx) / Qx * ((1 + ed) / (1 + en)) + (ed - en) / (1 + en) { 1 + en <> 0, 1 + ed <> 0, Qx <> 0, D <> 0, N <> 0, dh <> 0, nh <> 0, 1 + wn <> 0 };
ql / Q -> ql / Qx * ((1 + ed) / (1 + en)) { 1 + en <> 0, 1 + ed <> 0, Qx <> 0, D <> 0, N <> 0, dh <> 0, nh <> 0, 1 + wn <> 0 };
qh + ql - Qx -> (ql - s * r) + (s - E) * r + E * (r - 1 / dh) + E * (wd / (1 + wd)) / dh { dh <> 0, D <> 0, 1 + wd <> 0 };
s - E -> (s - (rem + c2)) + (rem - (nh - ph - pl)) + (c2 - (nl - c1)) + (qh * dl - c1);
E -> (Qx - qh) * D { D <> 0 };
Qx - qh -> -((qh - nh * r) + nh * (r - 1 / dh)) + (nh / dh) * ((wn - wd) / (1 + wd)) { dh <> 0, 1 + wd <> 0 };
(qh + ql - Qx) / Qx -> (qh + ql - Qx) * ((dh / nh) * ((1 + wd) / (1 + wn))) { dh <> 0, nh <> 0, 1 + wn <> 0, D <> 0, N <> 0 };
ql / Qx -> ql * ((dh / nh) * ((1 + wd) / (1 + wn))) { dh <> 0, nh <> 0, 1 + wn <> 0, D <> 0, N <> 0 };
$ dh in 8;
$ nh in 8;
