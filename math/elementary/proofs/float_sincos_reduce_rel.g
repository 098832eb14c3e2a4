# bound: float_sincos_reduce_rel = (r - rx - da) / r
# bound: float_sincos_reduce_abs = da
# assumes: sincos_pio128_split <= 0x1.7p-137
#
# The reduction of the float sine and cosine (sincos_core in
# elementary_float.cpp; see float_sincos_reduce.g) as a relative error plus an
# absolute one, for the rows with A = 0, whose result +-sin rx is as small as
# rx: r - rx = dr + da with |dr| <= float_sincos_reduce_rel |r| and
# |da| <= float_sincos_reduce_abs.
#   r2 = RN(u) = u (1 + e1), u = r1 - k C2 exact; c3 = RN(k C3);
#   r = RN(r2 - c3) = (r2 - c3)(1 + e2); |e1|, |e2| <= 2^-53 (a result in
#   the subnormal range would be exact);
#   rx = u - k C3 - k dpi, the exact reduced argument.
# Then dr = r (e2/(1 + e2) + e1/((1 + e1)(1 + e2))) and da = c3 e1/(1 + e1)
# + (k C3 - c3) + k dpi. By symmetry (x and k negated) rx > 0; k = 0 leaves
# r = rx = x >= 2^-27, and otherwise no double below 1600 lies closer than
# 2^-63 pi/128 > 2^-69 to a nonzero multiple of pi/128 (see
# reduce_payne_hanek_fast in elementary_sincos.cpp), so rx >= 2^-69;
# |rx| <= RHO.
@rnd = float<ieee_64, ne>;
C3 = 0x1.98a2e03707345p-83;
c3 rnd= k * C3;
u = rx + k * C3 + k * dpi;
r2 = u * (1 + e1);
r = (r2 - c3) * (1 + e2);
da = c3 * e1 / (1 + e1) + (k * C3 - c3) + k * dpi;
{ k in [-65190, 65190] /\ rx in [1b-69, 0x1.921fb6p-7] /\ e1 in [-1b-53, 1b-53] /\ e2 in [-1b-53, 1b-53]
  /\ dpi in [-0x1.7p-137, 0x1.7p-137] -> (r - rx - da) / r in ? /\ da in ? }
(r - rx - da) / r -> e2 / (1 + e2) + e1 / ((1 + e1) * (1 + e2)) { r <> 0, 1 + e1 <> 0, 1 + e2 <> 0 };
r -> (1 + e2) * (rx * (1 + e1) + ((k * C3 - c3) + k * dpi) * (1 + e1) + c3 * e1);
