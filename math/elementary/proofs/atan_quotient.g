# bound: atan_quotient = (qh + ql - Q) / Q
# bound: atan_quotient_low = ql / Q
#
# The quotient of the arc tangent's fast path (quotient in
# elementary_atan.cpp) for n = nh and d = dh doubles (nl = dl = 0: the fast
# path's only caller, atan2, passes the scaled arguments): the error of
# qh + ql against Q = nh/dh, relative to Q, and |ql| / Q.
#   r = RN(1/dh), qh = RN(nh r), ph + pl = qh dh exactly (mul_exact),
#   ql = RN(RN(RN(nh - ph) - pl) r) (the terms of nl and dl are zeros).
# The caller has dh in [1, 2) and 2^-57 dh <= nh <= dh. Every operation is
# exact under scaling nh by a power of two while nothing underflows (all
# stay above 2^-170), and so is the relative error: nh in [1, 2] covers
# every nh (and Q in [1/2, 2] covers Q <= 1).
@rnd = float<ieee_64, ne>;
r rnd= 1 / dh;
qh rnd= nh * r;
ph rnd= qh * dh; pl = qh * dh - ph;
rem1 rnd= nh - ph;
rem rnd= rem1 - pl;
ql rnd= rem * r;
Q = nh / dh;
E = nh - ph - pl;
{ dh in [1, 2] /\ nh in [1, 2] -> (qh + ql - Q) / Q in ? /\ ql / Q in ? }
qh + ql - Q -> (ql - rem * r) + (rem - E) * r + E * (r - 1 / dh) { dh <> 0 };
E -> (Q - qh) * dh { dh <> 0 };
(qh + ql - Q) / Q -> (qh + ql - Q) * (dh / nh) { dh <> 0, nh <> 0 };
ql / Q -> ql * (dh / nh) { dh <> 0, nh <> 0 };
Q - qh -> - ((qh - nh * r) + nh * (r - 1 / dh)) { dh <> 0 };
$ dh in 8;
$ nh in 8;
