# bound: sincos_reduce_ph_rel = drs / Rs
# bound: sincos_reduce_ph_abs = da
# assumes: sincos_pio128_dd <= 0x1.f2p-116
#
# The Payne-Hanek reduction (reduce_payne_hanek_fast in elementary_sincos.cpp)
# as a relative error plus an absolute one, for the second phase's rows with
# A = 0, whose result +-sin r is as small as r: rh + rl = R = p0h + plo and
# F pi/128 = R - dr - da, |dr| <= sincos_reduce_ph_rel |R|,
# |da| <= sincos_reduce_ph_abs. The facts as in sincos_reduce_ph.g, with the
# errors that scale with f written so: dl = wl dh, |wl| <= 2^-53; the
# truncation to 106 bits etr = wt (dh + dl), 0 <= wt <= 2^-105; and, by
# symmetry, dh > 0 (dh >= 2^-64: no double lies closer to a multiple of
# pi/128, see the code), so that no product or sum below underflows: each
# rounding is RN(v) = v (1 + e), |e| <= 2^-53. Only the fraction bits beyond
# the 128 kept, e127, are absolute: da = e127 pi/128. Everything else is dh
# times a function of the e's, wl and wt, written below divided by dh
# (names ending in s): dr / R = drs / Rs.
#   p0h = RN(dh Ph), p0l = dh Ph - p0h (exact);
#   plo = RN(p0l + RN(RN(dh Pl) + RN(dl Ph)))  (dl Pl left out).
Ph = 0x1.921fb54442d18p-6;
Pl = 0x1.1a62633145c07p-60;
P = Ph + Pl + epi;
p0hs = Ph * (1 + e0);
p0ls = Ph - p0hs;
a1s = Pl * (1 + e1);
a2s = wl * Ph * (1 + e2);
a3s = (a1s + a2s) * (1 + e3);
plos = (p0ls + a3s) * (1 + e4);
Rs = p0hs + plos;
# F = dh + dl + etr - e127; R - F pi/128 = dr + da:
drs = Rs - (1 + wl) * (1 + wt) * P;
da = e127 * P;
{ wl in [-1b-53, 1b-53] /\ wt in [0, 1b-105] /\ e127 in [-0x1p-127, 0x1p-127]
  /\ epi in [-0x1.f2p-116, 0x1.f2p-116] /\ e0 in [-1b-53, 1b-53] /\ e1 in [-1b-53, 1b-53]
  /\ e2 in [-1b-53, 1b-53] /\ e3 in [-1b-53, 1b-53] /\ e4 in [-1b-53, 1b-53]
  -> drs / Rs in ? /\ da in ? }
drs -> (plos - (p0ls + a3s)) + (a3s - (a1s + a2s)) + (a1s - Pl) + (a2s - wl * Ph) - wl * Pl
       - (1 + wl) * wt * P - (1 + wl) * epi;
plos - (p0ls + a3s) -> (p0ls + a3s) * e4;
a3s - (a1s + a2s) -> (a1s + a2s) * e3;
a1s - Pl -> Pl * e1;
a2s - wl * Ph -> wl * Ph * e2;
p0ls -> -Ph * e0;
