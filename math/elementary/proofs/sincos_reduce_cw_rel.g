# bound: sincos_reduce_cw_rel = dr / R
# bound: sincos_reduce_cw_abs = da
# assumes: sincos_pio128_split <= 0x1.7p-137
#
# The Cody-Waite reduction (reduce_cody_waite in elementary_sincos.cpp) as a
# relative error plus an absolute one, for the second phase's rows with A = 0,
# whose result +-sin r is as small as r: rh + rl = R and
# x - k pi/128 = R - dr - da, |dr| <= sincos_reduce_cw_rel |R| and
# |da| <= sincos_reduce_cw_abs. The facts as in sincos_reduce_cw.g, and:
#   two_sum(r1, -k C2) = shi + slo exactly, slo = w shi with |w| <= 2^-53;
#   t = RN(slo - c3) = (slo - c3) (1 + eps), |eps| <= 2^-53 (a result in the
#     subnormal range would be exact); rh + rl = shi + t (the last two_sum).
# So dlt = t - (slo - k C3) + k dpi splits into dr = slo eps, at most 2^-106
# of shi, and da = -c3 eps + (k C3 - c3) + k dpi, a few units of 2^-120.
# shi >= 2^-41 wherever it matters: the second phase runs the rows with A = 0
# only for |rh| >= 2^-40, and |t| <= 2^-53 shi + 2^-66; by symmetry (x and k
# negated) shi > 0.
@rnd = float<ieee_64, ne>;
C3 = 0x1.98a2e03707345p-83;
c3 rnd= k * C3;
slo = shi * w;
t = (slo - c3) * (1 + eps);
R = shi + t;
dr = slo * eps;
da = -c3 * eps + (k * C3 - c3) + k * dpi;
{ k in [-65190, 65190] /\ shi in [1b-41, 0x1p-6] /\ w in [-1b-53, 1b-53] /\ eps in [-1b-53, 1b-53]
  /\ dpi in [-0x1.7p-137, 0x1.7p-137] -> dr / R in ? /\ da in ? }
dr / R -> w * eps / (R / shi) { shi <> 0 };
R / shi -> 1 + (w - c3 / shi) * (1 + eps) { shi <> 0 };
